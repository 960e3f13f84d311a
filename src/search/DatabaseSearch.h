#pragma once

#include "search/CodeSearch.h"
#include "settings/Settings.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace search {

// The answer of the database search when the database cannot answer (a time-out, a lost
// connection, an SQL error): found-screen text that tells the shop where to look.
Answer DatabaseFailureAnswer(const std::string& code);

// The found answer of one row (description, price, note). A price column holding a
// decimal number is an amount of the currency: 9.9 gives "990" (the cents, as the answer
// string carries them); an integer column is taken as it stands; text passes unchanged.
// NULL gives an empty field; a ";" inside a field becomes "," so it cannot shift fields.
Answer DatabaseAnswer(const std::string& code, const QVariant& description, const QVariant& price,
                      const QVariant& note, bool decimalPrice = false);

} // namespace search

// The database search (Sistema_Pesquisa 3): runs [Banco_Dados] Consulta with the code bound
// to :codigo on worker threads, each with its own connection (a connection belongs to the
// thread that opened it). The event loop never waits for the database: a slow or lost
// database holds only the terminals whose codes wait for it. A failed connection is
// dropped and opened again for the next code.
class DatabaseSearch {
public:
    // settings is read on the calling thread at every search; workers is the number of
    // connections that may run at once.
    explicit DatabaseSearch(const Settings& settings, int workers = 4);
    ~DatabaseSearch();
    DatabaseSearch(const DatabaseSearch&) = delete;
    DatabaseSearch& operator=(const DatabaseSearch&) = delete;

    // answered is called exactly once, on this object's thread, with the answer: after the
    // query (not found when it gives no row), or with the failure answer once TempoLimite
    // has passed.
    void Search(const std::string& code, CodeSearch::Answered answered);
    // The answer for code, waiting for it in a local event loop (plinvard --lookup).
    search::Answer SearchNow(const std::string& code);

    // Receives one line per failed search, naming the error; never the password.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

private:
    struct Shared;
    void finish(std::uint64_t id, const search::Answer& answer, const std::string& error);

    const Settings& settings_;
    QObject context_; // the thread the answers come back to
    std::shared_ptr<Shared> shared_;
    std::unordered_map<std::uint64_t, CodeSearch::Answered> pending_;
    std::uint64_t nextId_ = 1;
    std::function<void(const std::string&)> log_;
};
