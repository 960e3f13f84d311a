#include "platform/ServerSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

ServerSocket::ServerSocket(QObject* parent) : QObject(parent) {
    server_.setMaxPendingConnections(64);
    acceptPause_.setSingleShot(true);
    acceptPause_.setInterval(AcceptPauseMs);
    connect(&server_, &QTcpServer::newConnection, this, &ServerSocket::onNewConnection);
    connect(&server_, &QTcpServer::acceptError, this, &ServerSocket::onAcceptError);
    connect(&acceptPause_, &QTimer::timeout, this, &ServerSocket::resumeIfDescriptorsFree);
}

ServerSocket::~ServerSocket() {
    close();
}

bool ServerSocket::open() {
    if (server_.isListening()) {
        return true;
    }
    if (!IsTcpPort(port_)) {
        return false;
    }
    if (!server_.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port_))) {
        return false;
    }
    // Without a reserve (none could be opened) the checks below still pause in time.
    takeReserve();
    return true;
}

QString ServerSocket::errorString() const {
    if (!IsTcpPort(port_)) {
        return QStringLiteral("no such TCP port (1 to 65535)");
    }
    return server_.errorString();
}

QAbstractSocket::SocketError ServerSocket::error() const {
    if (!IsTcpPort(port_)) {
        return QAbstractSocket::UnsupportedSocketOperationError;
    }
    return server_.serverError();
}

void ServerSocket::close() {
    acceptPause_.stop();
    releaseReserve();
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
    // one write, and a peer's end of stream handled next cannot discard it. While nothing
    // waits in the socket's own queue the bytes go straight to the kernel, which takes a
    // screen whole unless the peer has stopped reading; what it does not take, and every
    // byte while something waits (so the order holds), is queued and sent by Qt as the
    // peer reads. A failed write goes the same way, so that Qt reports the connection's
    // error as it would have.
    if (socket->bytesToWrite() == 0 && socket->socketDescriptor() != -1) {
        const auto descriptor = static_cast<int>(socket->socketDescriptor());
        ssize_t sent = -1;
        do {
            sent = ::send(descriptor, data, static_cast<std::size_t>(count),
                          MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent == count) {
            return true;
        }
        if (sent > 0) {
            data += sent;
            count -= sent;
        }
    }
    socket->write(data, count);
    socket->flush();
    return true;
}

void ServerSocket::abortConnection(QTcpSocket* socket) {
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor != -1) {
        // A zero linger time makes the close a reset: the kernel drops the unsent bytes
        // instead of keeping them, for a peer that never reads them, long after the close.
        const linger reset{1, 0};
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
}

void ServerSocket::closeConnection(QTcpSocket* socket) {
    const qintptr descriptor = socket->socketDescriptor();
    int unsent = 0;
    if (descriptor != -1 && ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &unsent) != 0) {
        unsent = 0;
    }
    if (socket->bytesToWrite() > 0 || unsent > 0) {
        abortConnection(socket);
        return;
    }
    socket->close();
}

bool ServerSocket::takeReserve() {
    if (reserve_ < 0) {
        reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    return reserve_ >= 0;
}

void ServerSocket::releaseReserve() {
    if (reserve_ >= 0) {
        ::close(reserve_);
        reserve_ = -1;
    }
}

bool ServerSocket::descriptorToSpare() const {
    const int probe = reserve_ >= 0 ? ::fcntl(reserve_, F_DUPFD_CLOEXEC, 0)
                                    : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        return errno != EMFILE && errno != ENFILE;
    }
    ::close(probe);
    return true;
}

void ServerSocket::pauseForDescriptors(bool acceptFailed) {
    server_.pauseAccepting();
    if (!acceptPause_.isActive()) {
        emit acceptingPaused(true);
    }
    acceptPause_.start();
    if (!acceptFailed) {
        // Called from within the listener's accept loop, which goes on accepting until an
        // accept fails: the reserve is given back only once that loop has returned, so
        // that its next accept fails (and drops its connection, below) instead of taking
        // the descriptor meant for the process.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (acceptPause_.isActive()) {
                    releaseReserve();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    releaseReserve();
    if (server_.socketDescriptor() != -1) {
        const int dropped = ::accept4(static_cast<int>(server_.socketDescriptor()), nullptr,
                                      nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (dropped >= 0) {
            ::close(dropped);
        }
    }
}

void ServerSocket::resumeIfDescriptorsFree() {
    if (!server_.isListening()) {
        return;
    }
    if (!takeReserve() || !descriptorToSpare()) {
        releaseReserve(); // still short: the one free descriptor stays with the process
        acceptPause_.start();
        return;
    }
    server_.resumeAccepting();
    emit acceptingPaused(false);
}

void ServerSocket::onAcceptError(QAbstractSocket::SocketError error) {
    // Out of descriptors (EMFILE, ENFILE) or kernel memory: retrying at once would only
    // fail again, as fast as the loop can turn.
    if (error == QAbstractSocket::SocketResourceError) {
        pauseForDescriptors(true);
    }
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
    if (!server_.isListening()) {
        return;
    }
    if (acceptPause_.isActive()) {
        server_.pauseAccepting(); // taking a pending connection turned accepting back on
    } else if (!descriptorToSpare()) {
        pauseForDescriptors(false);
    }
}

void ServerSocket::onDisconnected(QTcpSocket* socket) {
    const int position = positionOf(socket);
    if (position < 0) {
        return;
    }
    connections_.removeAt(position);
    const std::string address = addresses_.take(socket);
    socket->disconnect(this);
    socket->deleteLater();
    emit disconnected(socket, address);
}
