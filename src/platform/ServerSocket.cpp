#include "platform/ServerSocket.h"

ServerSocket::ServerSocket(QObject* parent) : QObject(parent) {
    server_.setMaxPendingConnections(64);
    connect(&server_, &QTcpServer::newConnection, this, &ServerSocket::onNewConnection);
}

ServerSocket::~ServerSocket() {
    close();
}

bool ServerSocket::open() {
    if (server_.isListening()) {
        return true;
    }
    if (port_ < 0 || port_ > 65535) {
        return false;
    }
    return server_.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port_));
}

QString ServerSocket::errorString() const {
    if (port_ < 0 || port_ > 65535) {
        return QStringLiteral("no such TCP port");
    }
    return server_.errorString();
}

void ServerSocket::close() {
    server_.close();
    // Closing raises each connection's disconnection, which removes it from the list.
    while (!connections_.isEmpty()) {
        QTcpSocket* socket = connections_.first();
        socket->abort();
        if (!connections_.isEmpty() && connections_.first() == socket) {
            onDisconnected(socket);
        }
    }
}

int ServerSocket::positionOf(const QTcpSocket* socket) const {
    for (int i = 0; i < connections_.size(); ++i) {
        if (connections_[i] == socket) {
            return i;
        }
    }
    return -1;
}

namespace {

std::string formatAddress(const QTcpSocket* socket) {
    bool ok = false;
    const quint32 ipv4 = socket->peerAddress().toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4).toString().toStdString() : std::string();
}

} // namespace

std::string ServerSocket::remoteAddress(const QTcpSocket* socket) const {
    if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState) {
        return {};
    }
    const auto cached = addresses_.constFind(socket);
    return cached != addresses_.constEnd() ? *cached : formatAddress(socket);
}

bool ServerSocket::send(QTcpSocket* socket, const char* data, qint64 count) {
    if (socket == nullptr || socket->state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    if (!canTake(socket)) {
        return true; // a full send queue drops the bytes
    }
    // Handed to the network at once, within the event that produced it: an answer costs
    // one write, and a peer's end of stream handled next cannot discard it.
    socket->write(data, count);
    socket->flush();
    return true;
}

void ServerSocket::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setReadBufferSize(ReadBufferLimit);
        connections_.append(socket);
        addresses_.insert(socket, formatAddress(socket));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { emit readable(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError error) {
                    // A peer that closes normally is a disconnection, not an error.
                    if (error != QAbstractSocket::RemoteHostClosedError) {
                        emit failed(socket, error);
                    }
                });
        emit accepted(socket);
    }
}

void ServerSocket::onDisconnected(QTcpSocket* socket) {
    const int position = positionOf(socket);
    if (position < 0) {
        return;
    }
    connections_.removeAt(position);
    addresses_.remove(socket);
    socket->disconnect(this);
    socket->deleteLater();
    emit disconnected(socket);
}
