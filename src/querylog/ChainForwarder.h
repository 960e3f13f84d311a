#pragma once

#include "querylog/ChainTarget.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace querylog {

// Sends the rows of the local query log Consultas.db to the chain's PostgreSQL table, off
// the event loop: a thread of its own with its own connections reads the rows the log has
// written (it never writes Consultas.db, so the log's writer never waits for it) and
// inserts them in batches of at most BatchRows, each in one transaction. Consultas.db is
// the queue: what the server did not take stays there and is sent when it is back.
//
// Nothing is sent twice: each row goes with the shop's name, the origin of this
// Consultas.db (a random id kept in it) and its id there (its row id, plus an offset that
// grows when the local ids start again, as after a purge that emptied the log); the table
// keeps one row per (shop, origin, id) ("ON CONFLICT DO NOTHING"), and the highest id sent
// is kept in StateFileName beside the log once the server committed, one mark per server,
// database and origin. A batch the server committed but whose mark was not kept (a crash,
// a cut connection) is sent again and ignored there.
//
// A server that cannot be reached or does not take the rows (a missing right, a table of
// other columns) is tried again after 1 s, then twice as long each time up to MaxRetryMs;
// it is reported once (without the password) until it takes rows again.
class ChainForwarder : public QObject {
public:
    using Report = std::function<void(const std::string&)>;
    static constexpr int BatchRows = 500;
    // The pace of a log that keeps up: its writer adds the rows once a second.
    static constexpr int IdleMs = 1000;
    static constexpr int FirstRetryMs = 1000;
    static constexpr int MaxRetryMs = 30000;
    // Connecting and each statement on the chain's server end within this.
    static constexpr int TimeoutSeconds = 10;
    static constexpr const char* StateFileName = "Consultas-envio.db";

    explicit ChainForwarder(QObject* parent = nullptr);
    ~ChainForwarder() override;

    // Starts sending the rows of folder's Consultas.db (folder ends with "/") to target,
    // stopping a sender that runs first. report receives each line for the connection log,
    // on this object's thread.
    void Start(const std::string& folder, const ChainTarget& target, Report report);
    // Stops the sender without waiting for it: a statement in progress on a server that
    // has gone silent may take up to TimeoutSeconds, and the event loop goes on meanwhile
    // (a sender started after it may overlap it; the table ignores a row sent twice). The
    // destructor waits for every sender.
    void Stop();
    bool isRunning() const { return worker_ != nullptr; }
    const ChainTarget& target() const { return target_; }

    // Rows the server has taken since construction.
    std::uint64_t rowsSent() const { return counters_->sent.load(); }
    // Rows of the local log not sent yet, as last counted (-1: not counted yet).
    std::int64_t rowsWaiting() const { return counters_->waiting.load(); }

    struct Counters {
        std::atomic<std::uint64_t> sent{0};
        std::atomic<std::int64_t> waiting{-1};
    };

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
    // Senders told to stop that have not ended yet; deleted as they end.
    std::vector<Worker*> stopping_;
    std::shared_ptr<Counters> counters_;
    ChainTarget target_;
};

} // namespace querylog
