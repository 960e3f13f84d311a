#pragma once

#include <QTcpServer>
#include <cstdint>

// The console's listening socket, bounding what each peer can cost before the HTTP server
// reads a byte of it: at most MaxConnections open at once (more are closed at the accept);
// per connection at most MaxConnectionBytes received in all, MaxPendingBytes of answers
// waiting to be sent (a peer that does not read), IdleMs without a byte and MaxLifetimeMs
// in all. A connection past a bound is aborted; a browser opens a new one.
class BoundedListener : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 16;
    static constexpr qint64 MaxConnectionBytes = 64 * 1024;
    static constexpr qint64 MaxPendingBytes = 1024 * 1024;
    static constexpr int IdleMs = 10 * 1000;
    static constexpr int MaxLifetimeMs = 60 * 1000;

    // The bounds in force; tests choose smaller ones.
    struct Limits {
        int maxConnections = MaxConnections;
        qint64 maxConnectionBytes = MaxConnectionBytes;
        qint64 maxPendingBytes = MaxPendingBytes;
        int idleMs = IdleMs;
        int maxLifetimeMs = MaxLifetimeMs;
    };

    explicit BoundedListener(Limits limits, QObject* parent = nullptr);

    int openConnections() const { return open_; }
    // Connections closed for a bound since construction.
    std::uint64_t closedForBounds() const { return closed_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Limits limits_;
    int open_ = 0;
    std::uint64_t closed_ = 0;
};
