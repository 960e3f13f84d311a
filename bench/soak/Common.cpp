/*
 * Supplies the soak's shared random draws, standby test and loopback sockets; the draws all
 * advance one fixed-seed generator, so their sequence depends on call order.
 */
#include "soak/Common.h"

#include <QHostAddress>
#include <sys/socket.h>

namespace soak {

QRandomGenerator& rng() {
    static QRandomGenerator generator(20261215);
    return generator;
}

int randomBelow(int n) {
    // A bound of 1 or less gives 0 without advancing the generator; 3 gives 0 to 2.
    return n <= 1 ? 0 : static_cast<int>(rng().bounded(n));
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(rng().bounded(256));
    }
    return bytes;
}

bool isStandby(const QByteArray& screen) {
    // Needs at least 128 bytes after the header: bit 0 of each is one column's top dot, and up to
    // eight may be clear.
    int set = 0;
    for (int column = 0; column < 128; ++column) {
        set += (static_cast<unsigned char>(screen[Header.size() + column]) & 1) != 0;
    }
    return set >= 120;
}

std::unique_ptr<QTcpSocket> openFrom(const QString& address, quint16 port, int receiveBuffer) {
    auto socket = std::make_unique<QTcpSocket>();
    // Binding first fixes the source address the server sees; port 0 lets the system pick a free
    // one.
    socket->bind(QHostAddress(address), 0);
    if (receiveBuffer > 0) {
        // Applied to the bound descriptor before the connection exists, so the window is small.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
    }
    socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return socket;
}

void resetConnection(QTcpSocket* socket) {
    // SO_LINGER 0: close() sends RST instead of FIN.
    const struct linger hard { 1, 0 };
    // Must precede abort(), which closes the descriptor; with none open (-1), only the abort runs.
    if (socket->socketDescriptor() >= 0) {
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                     sizeof hard);
    }
    socket->abort();
}

} // namespace soak
