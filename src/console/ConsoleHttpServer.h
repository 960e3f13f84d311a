#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <functional>
#include <vector>

class QHttpServerRequest;

// The console's HTTP server: Qt parses the requests; every one goes to the handler, whose
// reply is written back whole.
class ConsoleHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Reply {
        QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
        QByteArray type = "text/plain; charset=utf-8";
        QByteArray body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
    };
    using Handler = std::function<Reply(const QHttpServerRequest&)>;

    explicit ConsoleHttpServer(Handler handler, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler handler_;
};
