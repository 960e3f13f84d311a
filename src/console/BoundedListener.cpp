#include "console/BoundedListener.h"

#include <QTcpSocket>
#include <QTimer>

BoundedListener::BoundedListener(QObject* parent) : QTcpServer(parent) {
    setMaxPendingConnections(MaxConnections);
}

void BoundedListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (open_ >= MaxConnections) {
        ++closed_;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const auto drop = [this, socket] {
        ++closed_;
        socket->abort();
        socket->deleteLater();
    };
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(IdleMs);
    connect(idle, &QTimer::timeout, socket, drop);
    idle->start();
    QTimer::singleShot(MaxLifetimeMs, socket, drop);
    // Connected before the HTTP server's own handler, so it sees each block of bytes first.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, idle, received, drop] {
        *received += socket->bytesAvailable();
        if (*received > MaxConnectionBytes || socket->bytesToWrite() > MaxPendingBytes) {
            drop();
            return;
        }
        idle->start();
    });
    addPendingConnection(socket);
}
