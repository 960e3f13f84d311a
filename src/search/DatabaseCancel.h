#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <mutex>

struct sqlite3;

// Stops the query of one code from any thread: the event loop cancels when the code's limit
// has passed or a newer code of its terminal took its place; the worker attaches its
// connection for the time the query runs. A query not yet started never starts.
//
// SQLite: the flag is checked by a progress handler every few hundred steps of the query,
// and sqlite3_interrupt stops it at once; the connection stays usable. PostgreSQL: Stop
// shuts the connection's socket down, so the worker is free at once whatever the server
// does (the server ends the statement by its statement_timeout, or when it next writes);
// the worker opens a new connection. Superseded leaves a PostgreSQL query running: most end
// within milliseconds, and stopping each would cost a new connection (the caller stops one
// that still runs a moment later). Other drivers end at their own read time-outs.
class DatabaseCancel {
public:
    enum class Reason { Superseded, Stop };

    DatabaseCancel() = default;
    ~DatabaseCancel();
    DatabaseCancel(const DatabaseCancel&) = delete;
    DatabaseCancel& operator=(const DatabaseCancel&) = delete;

    void cancel(Reason reason);
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Whether a worker runs the query now (between attach and detach).
    bool running() const { return running_.load(std::memory_order_relaxed); }

    // The worker, before and after the query on its connection (the driver's handle:
    // sqlite3* or PGconn*). detach() returns once no cancel() uses the connection.
    void attach(const QString& driver, const QVariant& handle);
    void detach();

private:
    static int progress(void* self);

    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    sqlite3* sqlite_ = nullptr;
    int socket_ = -1;
};
