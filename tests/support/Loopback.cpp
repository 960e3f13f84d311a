/*
 * Drives the Qt event loop by polling and builds a TCP client on top of it. Each wait of the
 * client runs through WaitUntil, whose processEvents call lets readyRead fire; that signal appends
 * the bytes to received_, and take() cuts them from its front.
 */
#include "support/Loopback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            // The condition is asked again at the deadline, so the result is its value now and not
            // a plain false.
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the polling from using a whole processor.
        QThread::usleep(200);
    }
    return true;
}

void Pump(int ms) {
    WaitUntil([] { return false; }, ms);
}

LoopbackClient::LoopbackClient(const QString& localAddress, quint16 port)
    : socket_(std::make_unique<QTcpSocket>()) {
    QObject::connect(socket_.get(), &QTcpSocket::readyRead,
                     [this] { received_.append(socket_->readAll()); });
    // Binding must come before connecting, or the system would choose the source address itself.
    socket_->bind(QHostAddress(localAddress), 0);
    socket_->connectToHost(QHostAddress::LocalHost, port);
    WaitUntil([this] { return socket_->state() == QAbstractSocket::ConnectedState; });
}

LoopbackClient::~LoopbackClient() {
    // The signals are cut first, because the readyRead handler uses this object.
    socket_->disconnect();
    socket_->abort();
}

bool LoopbackClient::connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool LoopbackClient::waitFor(int count, int timeoutMs) {
    return WaitUntil([&] { return received_.size() >= count; }, timeoutMs);
}

std::string LoopbackClient::take(int count, int timeoutMs) {
    waitFor(count, timeoutMs);
    // After a timeout the result is short: with count 29 and 10 bytes received, n is 10.
    const int n = std::min<int>(count, static_cast<int>(received_.size()));
    std::string bytes(received_.constData(), static_cast<std::size_t>(n));
    received_.remove(0, n);
    return bytes;
}

bool LoopbackClient::waitDisconnected(int timeoutMs) {
    return WaitUntil([this] { return socket_->state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

void LoopbackClient::send(const std::string& bytes) {
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->flush();
}
