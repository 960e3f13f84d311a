/*
 * Accepts connections under fixed limits before handing them to the HTTP server. Each accepted
 * socket gets its timers and a byte count, and passing a limit leads to the shared drop routine,
 * which counts, aborts and deletes it. The timers and handlers are tied to the socket and end with
 * it.
 */
#include "console/BoundedListener.h"

#include <QTcpSocket>
#include <QTimer>

BoundedListener::BoundedListener(Limits limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {
    setMaxPendingConnections(limits_.maxConnections);
}

void BoundedListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // A connection refused here raises closed_ but not open_; the handler that lowers open_ is
    // connected only further down, so the count stays balanced.
    if (open_ >= limits_.maxConnections) {
        ++closed_;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++open_;
    // The place is freed when the socket object is destroyed, not at the disconnect, so sockets
    // awaiting deletion still count towards the limit.
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const auto drop = [this, socket] {
        ++closed_;
        socket->abort();
        socket->deleteLater();
    };
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(limits_.idleMs);
    connect(idle, &QTimer::timeout, socket, drop);
    idle->start();
    QTimer::singleShot(limits_.maxLifetimeMs, socket, drop);
    // Connected before the HTTP server's own handler, so it sees each block of bytes first.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle, received, drop] {
        *received += socket->bytesAvailable();
        if (*received > limits_.maxConnectionBytes ||
            socket->bytesToWrite() > limits_.maxPendingBytes) {
            drop();
            return;
        }
        idle->start();
    });
    addPendingConnection(socket);
}
