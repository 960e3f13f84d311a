/*
 * Keeps one TCP link going: open() stores the address and calls attempt(), which builds a fresh
 * socket, and a failure or disconnect goes through scheduleRetry() back to attempt(). What arrives
 * is emitted raw, then fed to the parser and delivered event by event. wanted_ says whether the
 * caller still wants the link and gates retries and delivery; wasConnected_ tells a failed attempt
 * from a lost link.
 */
#include "TerminalConnection.h"

TerminalConnection::TerminalConnection(int retryMs, QObject* parent)
    : QObject(parent), retryMs_(retryMs) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &TerminalConnection::attempt);
}

TerminalConnection::~TerminalConnection() {
    close();
}

void TerminalConnection::open(const QString& host, quint16 port, const QString& from) {
    close();
    host_ = host;
    port_ = port;
    from_ = from.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(from);
    wanted_ = true;
    attempt();
}

void TerminalConnection::close() {
    wanted_ = false;
    retry_.stop();
    if (socket_) {
        // A closed link reports nothing more: the caller asked for it.
        socket_->disconnect(this);
        socket_->abort();
        // close() may be called from a handler of this very socket's signal, so the socket is
        // deleted only once control is back in the event loop.
        socket_.release()->deleteLater();
    }
    wasConnected_ = false;
    parser_.reset();
}

bool TerminalConnection::isConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

// Without a connection the bytes are dropped, not queued for the next one.
void TerminalConnection::send(const QByteArray& bytes) {
    if (isConnected()) {
        socket_->write(bytes);
    }
}

void TerminalConnection::attempt() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.release()->deleteLater();
    }
    // Half a command from the old link must not be joined to the first bytes of the new one.
    parser_.reset();
    wasConnected_ = false;
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = socket_.get();
    connect(socket, &QTcpSocket::connected, this, [this] {
        wasConnected_ = true;
        emit connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, &TerminalConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &TerminalConnection::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &TerminalConnection::onError);
    // The local address is chosen before connecting: it is the terminal's identity.
    if (!socket->bind(from_, 0)) {
        emit failed(
            tr("cannot use local address %1: %2").arg(from_.toString(), socket->errorString()));
        // A handler of failed() that calls close() has cleared wanted_ by now, and then no retry
        // is started.
        scheduleRetry();
        return;
    }
    socket->connectToHost(host_, port_);
}

void TerminalConnection::onReadyRead() {
    const QByteArray bytes = socket_->readAll();
    emit bytesReceived(bytes);
    deliver(parser_.feed(bytes));
}

void TerminalConnection::onDisconnected() {
    if (!wasConnected_) {
        return;
    }
    wasConnected_ = false;
    // A command cut off by the disconnect is delivered as Truncated before disconnected() is
    // emitted.
    deliver(parser_.finish());
    emit disconnected();
    scheduleRetry();
}

// A failed connect attempt; errors of a live link end in onDisconnected.
void TerminalConnection::onError() {
    if (wasConnected_) {
        return;
    }
    emit failed(socket_->errorString());
    scheduleRetry();
}

void TerminalConnection::scheduleRetry() {
    if (wanted_ && retryMs_ > 0) {
        // Starting the timer again replaces a pending retry, so two attempts are not queued side
        // by side.
        retry_.start(retryMs_);
    }
}

// A handler may close the link while events are delivered: the rest are dropped then.
void TerminalConnection::deliver(const std::vector<StreamEvent>& events) {
    for (const StreamEvent& event : events) {
        if (!wanted_) {
            return;
        }
        emit received(event);
    }
}
