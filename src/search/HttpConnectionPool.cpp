/*
 * Idle connections wait in one deque for all servers, in the order they were put back, so the
 * front is always the oldest. take searches from the back and hands ownership to the caller; put
 * appends and trims the front past the bound. While a socket is in the deque, its signals lead to
 * drop, and a timer runs expire. Every path that removes a socket first disconnects it from the
 * pool, so that no late signal reaches an entry already gone.
 */
#include "search/HttpConnectionPool.h"

#include <QTcpSocket>
#include <algorithm>

namespace {

// abort: nothing more is read or written. Later: it may be the socket whose signal runs.
void closeLater(std::unique_ptr<QTcpSocket> socket) {
    socket->abort();
    socket.release()->deleteLater();
}

} // namespace

HttpConnectionPool::HttpConnectionPool(std::chrono::milliseconds idleLimit, QObject* parent)
    : QObject(parent), idleLimit_(idleLimit) {
    // A limit of 20 s is checked once a second, so a connection may stay up to about a second past
    // it; a limit of 200 ms is checked every 200 ms.
    expiry_.setInterval(std::min<std::chrono::milliseconds>(idleLimit, std::chrono::seconds(1)));
    connect(&expiry_, &QTimer::timeout, this, &HttpConnectionPool::expire);
}

HttpConnectionPool::~HttpConnectionPool() {
    // abort can emit disconnected at once, and drop would then erase from the deque while this
    // loop walks it; hence the disconnect first.
    for (Idle& idle : idle_) {
        idle.socket->disconnect(this);
        idle.socket->abort();
    }
}

QString HttpConnectionPool::keyOf(const QString& scheme, const QString& host, int port) {
    return scheme + QLatin1String("://") + host + QLatin1Char(':') + QString::number(port);
}

std::unique_ptr<QTcpSocket> HttpConnectionPool::take(const QString& key) {
    // The newest first: the one least likely to have been closed by the server meanwhile.
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if (it->key != key) {
            continue;
        }
        std::unique_ptr<QTcpSocket> socket = std::move(it->socket);
        // The base of a reverse iterator is the element after the one it shows, so the base of the
        // next one is this very element.
        idle_.erase(std::next(it).base());
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
            if (idle_.empty()) {
                expiry_.stop();
            }
            return socket;
        }
        closeLater(std::move(socket));
        // The erase invalidated the iterators, so the search starts afresh; each round has removed
        // one entry, which bounds the recursion.
        return take(key);
    }
    return nullptr;
}

void HttpConnectionPool::put(const QString& key, std::unique_ptr<QTcpSocket> socket) {
    QTcpSocket* raw = socket.get();
    // Idle, a connection has nothing to say: a byte or the server's close ends it.
    connect(raw, &QTcpSocket::readyRead, this, [this, raw] { drop(raw); });
    connect(raw, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
    connect(raw, &QTcpSocket::errorOccurred, this, [this, raw] { drop(raw); });
    idle_.push_back(Idle{key, std::move(socket), std::chrono::steady_clock::now()});
    while (idle_.size() > static_cast<std::size_t>(MaxIdle)) {
        idle_.front().socket->disconnect(this);
        closeLater(std::move(idle_.front().socket));
        idle_.pop_front();
    }
    if (!expiry_.isActive()) {
        expiry_.start();
    }
}

void HttpConnectionPool::drop(QTcpSocket* socket) {
    const auto it = std::find_if(idle_.begin(), idle_.end(), [socket](const Idle& idle) {
        return idle.socket.get() == socket;
    });
    if (it == idle_.end()) {
        return;
    }
    it->socket->disconnect(this);
    closeLater(std::move(it->socket));
    idle_.erase(it);
}

void HttpConnectionPool::expire() {
    const auto oldest = std::chrono::steady_clock::now() - idleLimit_;
    while (!idle_.empty() && idle_.front().since <= oldest) {
        idle_.front().socket->disconnect(this);
        closeLater(std::move(idle_.front().socket));
        idle_.pop_front();
    }
    if (idle_.empty()) {
        expiry_.stop();
    }
}
