#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

// A web server on 127.0.0.1 (a free port) that answers every request with prefix and then
// filler again and again, as fast as the client takes it (or one filler every dripMs),
// until the client closes the connection. It counts the bytes it wrote and notes when the
// client went away: a client that keeps reading a hostile answer shows here.
class HostileHttpServer : public QObject {
public:
    HostileHttpServer(QByteArray prefix, QByteArray filler, int dripMs = 0)
        : prefix_(std::move(prefix)), filler_(std::move(filler)), dripMs_(dripMs) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                accept(socket);
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
        clock_.start();
    }

    std::string base() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/";
    }
    qint64 written() const { return written_; }
    int connections() const { return connections_; }
    int open() const { return open_; }
    // Milliseconds since this server started when the last client went away; -1 if none.
    qint64 lastClosedAt() const { return lastClosedAt_; }
    qint64 now() const { return clock_.elapsed(); }

private:
    struct Client {
        std::unique_ptr<QTcpSocket> socket;
        QTimer drip;
        bool started = false;
    };

    void accept(QTcpSocket* socket) {
        ++connections_;
        ++open_;
        auto client = std::make_unique<Client>();
        client->socket.reset(socket);
        Client* c = client.get();
        clients_.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            c->socket->readAll();
            if (!c->started) {
                c->started = true;
                written_ += c->socket->write(prefix_);
                if (dripMs_ > 0) {
                    connect(&c->drip, &QTimer::timeout, this,
                            [this, c] { written_ += c->socket->write(filler_); });
                    c->drip.start(dripMs_);
                } else {
                    feed(c);
                }
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
            if (dripMs_ == 0) {
                feed(c);
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            c->drip.stop();
            --open_;
            lastClosedAt_ = clock_.elapsed();
        });
    }

    // Keeps about 256 KB on its way: as fast as the client reads, no faster.
    void feed(Client* c) {
        while (c->socket->state() == QAbstractSocket::ConnectedState &&
               c->socket->bytesToWrite() < 256 * 1024) {
            written_ += c->socket->write(filler_);
        }
    }

    QByteArray prefix_;
    QByteArray filler_;
    int dripMs_;
    QTcpServer server_;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<Client>> clients_;
    qint64 written_ = 0;
    int connections_ = 0;
    int open_ = 0;
    qint64 lastClosedAt_ = -1;
};
