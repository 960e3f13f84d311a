#pragma once

#include "search/Answer.h"
#include "search/DatabaseCancel.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3_stmt;

// What one query needs, copied from the settings on the event-loop thread (DatabaseSearch::query
// compares every field with the settings).
struct DatabaseTarget {
    std::string driver, server, base, user, password;
    int port = 0;
    int timeoutSeconds = 5;
    bool operator==(const DatabaseTarget&) const = default;
};

// The database and the query of a code, as the settings were when it was sent; shared by
// the codes sent while the settings stay the same.
struct DatabaseQuery {
    DatabaseTarget target;
    std::string consulta; // Windows-1252, as Configuracao.ini holds it
};

// One code on its way to the database. key is the terminal's slot, or a key of its own for
// a search without a terminal; only the newest job of a key is answered.
struct DatabaseJob {
    int key = 0;
    std::uint64_t id = 0;
    std::string code;
    std::shared_ptr<const DatabaseQuery> query; // never null once sent
    std::shared_ptr<DatabaseCancel> cancel = std::make_shared<DatabaseCancel>();
};

// What the database made of one code. The outcome is decided here and only here: a failure
// (the database could not answer, or the row's price cannot be shown) carries its reason;
// otherwise the answer is a product, or not found when the code is not in the database.
struct DatabaseResult {
    search::Answer answer;
    std::string failure; // the reason, for the log; never the password
    bool failed() const { return !failure.empty(); }
};

// One connection of the database search on the thread that uses it (a connection belongs
// to the thread that opened it): opened on first use, after every failure and when the
// settings name another database. The Consulta is prepared once per connection and run
// again for each code while it stays the same: SQLite parses it once, PostgreSQL plans it
// once and each code costs one round trip. Between codes the statement holds no lock and
// no result (a shop's program may write the table meanwhile).
//
// On SQLite the worker runs the kept statement itself through the driver's sqlite3_stmt
// (bind, one step, the columns, reset) when the Consulta names the code as :codigo only, or
// names nothing: the driver's own prepare, errors and rules of binding stay as they are,
// and each code costs what SQLite itself costs plus the answer. Every other form of
// placeholder is left to the driver.
class DatabaseWorker {
public:
    explicit DatabaseWorker(QString connectionName) : name_(std::move(connectionName)) {}
    ~DatabaseWorker() { close(); }
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    DatabaseResult run(const DatabaseJob& job);
    // Gives the connection back (an idle worker, or the end).
    void close();

private:
    bool attempt(const DatabaseJob& job, DatabaseResult& result);
    bool connect(const DatabaseTarget& target, std::string& error);
    // The query of consulta, prepared on this connection now or by an earlier code.
    QSqlQuery* prepared(const std::string& consulta, std::string& error);
    // The code's row read from statement_; true with result.answer set when SQLite answered.
    bool readStatement(const DatabaseJob& job, DatabaseResult& result);

    QString name_;
    DatabaseTarget target_;
    bool open_ = false;
    QSqlDatabase db_;                // while open_
    std::optional<QSqlQuery> query_; // prepared from consulta_ on db_
    std::string consulta_;
    sqlite3_stmt* statement_ = nullptr; // query_'s SQLite statement, when the worker runs it
    std::string bound_;                 // the code as UTF-8, bound to statement_ while it runs
};
