#pragma once

#include "support/Loopback.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

// Plays the server's search relay socket: listens on a free loopback port, takes the
// search program's connection and collects every byte it replies.
class RelayStandIn {
public:
    RelayStandIn() { server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    QString portText() const { return QString::number(port()); }

    // Waits for the next connection of the search program.
    bool accept(int timeoutMs = 5000) {
        if (!WaitUntil([this] { return server_.hasPendingConnections(); }, timeoutMs)) {
            return false;
        }
        peer_ = server_.nextPendingConnection();
        QObject::connect(peer_, &QTcpSocket::readyRead,
                         [peer = peer_, this] { received_.append(peer->readAll()); });
        return true;
    }
    void send(const std::string& bytes) {
        peer_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // Waits until exactly the given bytes have arrived since the last take(), and a little
    // longer to see that nothing follows them; returns what arrived.
    std::string takeReply(const std::string& expected, int timeoutMs = 5000) {
        WaitUntil([&] { return received_.size() >= static_cast<qsizetype>(expected.size()); },
                  timeoutMs);
        Pump(50);
        return take();
    }
    std::string take() {
        std::string bytes(received_.constData(), static_cast<std::size_t>(received_.size()));
        received_.clear();
        return bytes;
    }
    QTcpSocket* peer() { return peer_; }
    QTcpServer& server() { return server_; }

private:
    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    QByteArray received_;
};
