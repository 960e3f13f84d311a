#pragma once

#include "search/CodeSearch.h"
#include "search/DatabaseRow.h"
#include "search/DatabaseWorker.h"
#include "settings/Settings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The database search (Sistema_Pesquisa 3): runs [Banco_Dados] Consulta with the code bound
// to :codigo on worker threads, each with its own connection. The event loop never waits
// for the database: a slow or lost database holds only the terminals whose codes wait for
// it.
//
// Per terminal slot only the newest code counts: a code waiting for a worker is replaced by
// the slot's next one (so a terminal flooding codes holds one code in the queue, never more),
// a running one is cancelled where the driver allows, and an older answer never replaces a
// newer one. At most one query per slot runs at a time. A code that waits has a worker
// within SpillMs: workers are started as codes need them, up to one per slot, so no code
// fails for want of a worker before its own limit. At the limit the code is answered as a
// failure and its query is cancelled (see DatabaseCancel), so its worker is free again.
//
// What a code costs besides its query is kept small: codes that come while a query has just
// begun run after it on the same worker instead of waking another, the answers that come
// back while the event loop is busy are taken in one turn, and one timer watches every
// limit (set for the earliest).
class DatabaseSearch {
public:
    // Enough workers for every terminal slot and a lookup besides.
    static constexpr int DefaultMaxWorkers = 34;
    // A worker that had no code for this long gives its connection back.
    static constexpr int IdleSeconds = 60;
    // A superseded query that still runs after this long is stopped.
    static constexpr int SupersededGraceMs = 100;
    // A code waits this long at most behind another code's query before a worker of its
    // own takes it.
    static constexpr int SpillMs = 1;

    // settings is read on the calling thread at every search; maxWorkers is the number of
    // connections that may be open at once.
    explicit DatabaseSearch(const Settings& settings, int maxWorkers = DefaultMaxWorkers);
    ~DatabaseSearch();
    DatabaseSearch(const DatabaseSearch&) = delete;
    DatabaseSearch& operator=(const DatabaseSearch&) = delete;

    // answered is called once, on this object's thread, with the answer: after the query,
    // or with the failure answer once TempoLimite has passed; never when a newer Search
    // or Forget for slot comes first.
    void Search(int slot, const std::string& code, CodeSearch::Answered answered);
    // A search of its own that no other supersedes (no terminal).
    void Search(const std::string& code, CodeSearch::Answered answered);
    // Drops the slot's pending code, if any: its answer never comes.
    void Forget(int slot);
    // The answer for code, waiting for it in a local event loop (plinvard --lookup).
    search::Answer SearchNow(const std::string& code);

    // Receives one line per failed search, naming the error; never the password.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // How many worker threads were started (each up to one connection).
    int workerCount() const;

private:
    class Pool;
    struct Pending {
        std::uint64_t id = 0;
        CodeSearch::Answered answered;
        std::shared_ptr<DatabaseCancel> cancel;
        std::string code;
        int seconds = 0; // its limit
        QDeadlineTimer deadline;
    };
    struct Returned {
        int key;
        std::uint64_t id;
        DatabaseResult result;
    };

    // On a worker's thread: the result goes to the event loop's thread.
    void returned(int key, std::uint64_t id, DatabaseResult result);
    void takeReturned();
    void finish(int key, std::uint64_t id, const DatabaseResult& result);
    // The limit timer: fails every code past its limit, then waits for the next limit.
    void limitsPassed();
    void armLimit();
    // The database and query the settings name now: the one of the code before while they
    // stay the same.
    std::shared_ptr<const DatabaseQuery> query();

    const Settings& settings_;
    QObject context_; // the thread the answers come back to
    QTimer limit_{&context_};
    QTimer spill_{&context_}; // while codes wait for a worker
    QDeadlineTimer armedFor_; // when limit_ fires
    std::unordered_map<int, Pending> pending_;
    std::mutex returnedMutex_;
    std::vector<Returned> returned_; // not empty: a turn of the event loop takes them
    std::uint64_t nextId_ = 1;
    int nextOwnKey_ = -2; // keys of searches without a terminal count down from here
    std::function<void(const std::string&)> log_;
    std::shared_ptr<const DatabaseQuery> query_; // of the last code sent
    std::unique_ptr<Pool> pool_;                 // last: its workers stop before the rest goes
};
