#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <string>

// An event-driven, non-blocking TCP server with the list of its live connections in order
// of arrival (the newest last). It delivers four events on the owner's thread:
// accepted (the new connection is already last in the list), readable, disconnected and
// error. A connection that is closed reports an empty address and leaves the list as
// soon as its disconnection is delivered.
//
// The listener never takes the process's last file descriptor. While it accepts, it holds
// one descriptor in reserve; an accept that leaves no descriptor beyond the reserve, or
// that fails for lack of one, pauses accepting and gives the reserve back, so that what
// the connections already made need (the product table, the query log) can still be
// opened. A connection whose accept failed is accepted with the reserve and closed at
// once, so its peer learns at once instead of waiting in the backlog. Accepting resumes
// once a descriptor beyond the reserve is free again, checked every AcceptPauseMs.
class ServerSocket : public QObject {
    Q_OBJECT
public:
    // Bytes a connection may hold unread before the server stops taking more from the
    // network (TCP flow control then slows the peer down). Keeps memory bounded for a peer
    // whose bytes are never read, and the work of one read event small, so that a peer
    // flooding codes cannot hold the others up for long. A terminal sends a few bytes a scan.
    static constexpr qint64 ReadBufferLimit = 4 * 1024;
    // Bytes queued for sending to one connection beyond which further sends are dropped,
    // as a full non-blocking send buffer drops them.
    static constexpr qint64 WriteBufferLimit = 256 * 1024;
    // How long accepting waits after running out of file descriptors before it checks again.
    static constexpr int AcceptPauseMs = 250;

    explicit ServerSocket(QObject* parent = nullptr);
    ~ServerSocket() override;

    // Whether port names a TCP port a listener can be opened on. 0 is none: it would ask
    // the system for any free port, and terminals could never find a server there.
    static constexpr bool IsTcpPort(int port) { return port >= 1 && port <= 65535; }

    // The port to open the listener on; one that is no TCP port makes open() fail.
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }
    // Port actually listened on; 0 while closed.
    quint16 listeningPort() const { return server_.serverPort(); }

    // Opens the listener on all IPv4 addresses; false (with errorString()) on failure.
    bool open();
    // Closes the listener and drops every connection.
    void close();
    bool isListening() const { return server_.isListening(); }
    QString errorString() const;
    // Why the last open() failed: AddressInUseError, SocketAccessError (a port below 1024
    // without the privilege), UnsupportedSocketOperationError for a port out of range.
    QAbstractSocket::SocketError error() const;

    int connectionCount() const { return static_cast<int>(connections_.size()); }
    QTcpSocket* connection(int position) const { return connections_.at(position); }
    int positionOf(const QTcpSocket* socket) const;

    // Remote IPv4 address in dotted text; empty once the connection is no longer connected.
    // Formatted once when the connection is accepted: every send looks connections up by it.
    std::string remoteAddress(const QTcpSocket* socket) const;

    // Writes all bytes unless the connection's send queue is over WriteBufferLimit, in
    // which case the bytes are dropped. Returns false only when the connection is gone.
    static bool send(QTcpSocket* socket, const char* data, qint64 count);
    // Drops the connection at once with a reset: whatever is still queued for it, here or
    // in the kernel, is discarded with it, and its disconnection is delivered now.
    static void abortConnection(QTcpSocket* socket);
    // Closes the connection for good: gracefully when nothing is left to send, otherwise
    // as abortConnection (a queue that a peer does not read would hold it for ever).
    static void closeConnection(QTcpSocket* socket);
    // Whether bytes sent now would be queued rather than dropped.
    static bool canTake(const QTcpSocket* socket) {
        return socket != nullptr && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() <= WriteBufferLimit;
    }

signals:
    void accepted(QTcpSocket* socket);
    void readable(QTcpSocket* socket);
    // address: the one the connection was accepted from (it reports none once closed).
    void disconnected(QTcpSocket* socket, const std::string& address);
    void failed(QTcpSocket* socket, QAbstractSocket::SocketError error);
    // Accepting paused for lack of file descriptors (true), and resumed (false): once each.
    void acceptingPaused(bool paused);

private:
    void onNewConnection();
    void onDisconnected(QTcpSocket* socket);
    void onAcceptError(QAbstractSocket::SocketError error);
    // Pauses accepting and gives the reserve back; after a failed accept, also accepts
    // and closes the connection whose accept failed.
    void pauseForDescriptors(bool acceptFailed);
    void resumeIfDescriptorsFree();
    // Whether one descriptor beyond the reserve can be opened now.
    bool descriptorToSpare() const;
    bool takeReserve();
    void releaseReserve();

    QTcpServer server_;
    // Runs while accepting is paused for lack of descriptors (stopped only inside its own
    // timeout, which either resumes accepting or starts it again).
    QTimer acceptPause_;
    int reserve_ = -1;
    QList<QTcpSocket*> connections_;
    QHash<const QTcpSocket*, std::string> addresses_;
    int port_ = 0;
};
