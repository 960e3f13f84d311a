#pragma once

#include "StreamEvent.h"
#include "StreamParser.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

// The TCP link of one simulated terminal: connects to the server (from a chosen local
// address when given, since the server tells terminals apart by their IPv4 address), turns
// what arrives into stream events, sends key bytes, and tries again after a pause when the
// server is not there or goes away.
class TerminalConnection : public QObject {
    Q_OBJECT

public:
    // retryMs 0: no second attempt after a failure or a disconnect.
    explicit TerminalConnection(int retryMs, QObject* parent = nullptr);
    ~TerminalConnection() override;

    // from empty: any local address.
    void open(const QString& host, quint16 port, const QString& from);
    void close();
    bool isConnected() const;
    // Key bytes go out as they are, without framing.
    void send(const QByteArray& bytes);
    int retryMs() const { return retryMs_; }

signals:
    void connected();
    void disconnected();
    // A connect attempt failed; reason says why.
    void failed(const QString& reason);
    void received(const StreamEvent& event);
    // The bytes of one read, as they came, before they are turned into events.
    void bytesReceived(const QByteArray& bytes);

private:
    void attempt();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void scheduleRetry();
    void deliver(const std::vector<StreamEvent>& events);

    int retryMs_;
    QString host_;
    quint16 port_ = 0;
    QHostAddress from_;
    bool wanted_ = false;
    bool wasConnected_ = false;
    std::unique_ptr<QTcpSocket> socket_;
    StreamParser parser_;
    QTimer retry_;
};
