#pragma once

#include "platform/ServerSocket.h"
#include "search/Answer.h"

#include <QObject>
#include <string>
#include <vector>

// ServerSocket2, the relay to the external search program: search programs connect to it,
// each complete code goes to the newest of them as "slot;code", and each read event of any
// of them is one reply, handed on with its slot. It keeps no record of the requests.
// Only the addresses of the allowed list may connect: any host that reaches the port
// could otherwise push prices to every terminal.
class SearchRelay : public QObject {
    Q_OBJECT
public:
    explicit SearchRelay(QObject* parent = nullptr);

    // The listener; set the port and the allowed addresses before open().
    void setPort(int port) { socket_.setPort(port); }
    int port() const { return socket_.port(); }
    quint16 listeningPort() const { return socket_.listeningPort(); }
    // allowed: dotted IPv4 addresses separated by "," (blanks around each are ignored).
    // A connected program whose address is no longer allowed is closed (and refused is
    // signalled for it): it gets no further request.
    void setAllowed(const std::string& allowed);
    bool open() { return socket_.open(); }
    void close() { socket_.close(); }
    bool isListening() const { return socket_.isListening(); }
    QString errorString() const { return socket_.errorString(); }
    QAbstractSocket::SocketError error() const { return socket_.error(); }
    int connectionCount() const { return socket_.connectionCount(); }

    // Sends the request for slot's code to the newest open connection, in one send; false
    // when no search program is connected.
    bool PesquisaRede(int slot, const std::string& code);

signals:
    // A reply for slot: the answer to show there.
    void replied(int slot, const search::Answer& answer);
    // A connection from an address outside the allowed list was closed.
    void refused(const std::string& address);

private:
    void ServerSocket2Accept(QTcpSocket* socket);
    void ServerSocket2ClientRead(QTcpSocket* socket);
    bool isAllowed(const std::string& address) const;

    ServerSocket socket_;
    std::vector<std::string> allowed_;
};
