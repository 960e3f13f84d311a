#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>

class QTcpSocket;

// Idle HTTP/1.1 connections kept open for the next GET to the same server (scheme, host and
// port), so that a request costs no connection of its own. Bounded: at most MaxIdle idle
// connections in all (past it the oldest is closed), each closed once idle for IdleLimit.
// Only a connection whose last answer ended cleanly comes here (see HttpGet); one that the
// server closes, or that receives a byte while idle, is closed and dropped at once.
class HttpConnectionPool : public QObject {
public:
    // One per terminal slot: every terminal's request can find one while the others' run.
    static constexpr int MaxIdle = 32;
    static constexpr std::chrono::seconds IdleLimit{20};

    // idleLimit: IdleLimit but in tests.
    explicit HttpConnectionPool(std::chrono::milliseconds idleLimit = IdleLimit,
                                QObject* parent = nullptr);
    ~HttpConnectionPool() override;

    // The key of a server: "scheme://host:port".
    static QString keyOf(const QString& scheme, const QString& host, int port);

    // An open idle connection to key, now the caller's; nullptr when there is none.
    std::unique_ptr<QTcpSocket> take(const QString& key);
    // Keeps socket (connected, nothing unread, no longer connected to the caller's slots)
    // for the next GET to key.
    void put(const QString& key, std::unique_ptr<QTcpSocket> socket);

    int idle() const { return static_cast<int>(idle_.size()); }

private:
    struct Idle {
        QString key;
        std::unique_ptr<QTcpSocket> socket;
        std::chrono::steady_clock::time_point since;
    };

    void drop(QTcpSocket* socket);
    void expire();

    const std::chrono::milliseconds idleLimit_;
    std::deque<Idle> idle_; // oldest first
    QTimer expiry_;
};
