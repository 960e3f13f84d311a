/*
 * Sends a packet through a socket that lives only for the call, so the object keeps just the
 * destination and the last error text.
 */
#include "settings/SetupSender.h"

#include "settings/NetworkSetup.h"

#include <QUdpSocket>

SetupSender::SetupSender()
    : address_(QString::fromLatin1(netsetup::BroadcastAddress)),
      port_(static_cast<quint16>(netsetup::SetupPort)) {}

void SetupSender::setDestination(const QHostAddress& address, quint16 port) {
    address_ = address;
    port_ = port;
}

bool SetupSender::Send(const std::string& packet) {
    // Qt's UDP sockets may broadcast: the option is set when the socket is created.
    QUdpSocket socket;
    const qint64 sent =
        socket.writeDatagram(packet.data(), static_cast<qint64>(packet.size()), address_, port_);
    // writeDatagram() returns -1 on failure, so this one comparison covers both an error and a
    // short write.
    if (sent != static_cast<qint64>(packet.size())) {
        error_ = socket.errorString();
        return false;
    }
    error_.clear();
    return true;
}
