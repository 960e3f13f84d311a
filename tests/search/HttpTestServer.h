#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A real HTTP/1.x server on 127.0.0.1 (a free port) for the web search tests. Reads each
// request head up to its empty line, records it, and lets the test's reply function
// decide what goes back: bytes to write, and whether to close the connection afterwards
// (a reply that does not close and writes nothing, or half a page, hangs).
class HttpTestServer : public QObject {
public:
    struct Reply {
        QByteArray bytes;
        bool close = true;
    };
    using Handler = std::function<Reply(const std::string& requestHead)>;

    explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return server_.serverPort(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }
    const std::vector<std::string>& requests() const { return requests_; }

    // A complete response with the given status line, extra header lines and body.
    static Reply Page(const QByteArray& body, const QByteArray& status = "200 OK",
                      const QByteArray& headers = "Content-Type: text/html\r\n") {
        return {"HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                true};
    }
    static Reply Hang() { return {QByteArray(), false}; }

private:
    void onRead(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const std::string head = buffer.left(end + 4).toStdString();
        buffer.remove(0, end + 4);
        requests_.push_back(head);
        const Reply reply = handler_(head);
        socket->write(reply.bytes);
        if (reply.close) {
            socket->disconnectFromHost();
        }
    }

    Handler handler_;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::vector<std::string> requests_;
};
