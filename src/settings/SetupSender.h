#pragma once

#include <QHostAddress>
#include <QString>
#include <string>

// Sends the setup packet as one UDP datagram from any free port. The destination is the
// limited broadcast address, port 4444; tests point it elsewhere. Nothing of the packet
// (it carries the wireless password) is kept or logged.
class SetupSender {
public:
    SetupSender();

    void setDestination(const QHostAddress& address, quint16 port);
    const QHostAddress& address() const { return address_; }
    quint16 port() const { return port_; }

    // Sends packet once. False when the datagram could not be sent; error() says why.
    bool Send(const std::string& packet);
    const QString& error() const { return error_; }

private:
    QHostAddress address_;
    quint16 port_;
    QString error_;
};
