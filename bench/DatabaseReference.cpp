// The reference of the database search: the same query through the database's own C API,
// prepared once on one connection and run for each code in turn on one thread, the three
// columns read as text. What it costs per query is the floor under plinvard's database
// search (which adds the terminal, the hand-over to a worker and back, and the screen).
//
//   db_reference --codes FILE (--sqlite FILE | --postgres CONNINFO) [--seconds 10]
//                [--query SQL]
//
// Prints the queries run, how many found a row, and the CPU per query of this process;
// for PostgreSQL also that of the server's backend of the connection (from /proc, so the
// server runs on this machine). One pass over the codes runs before the measured time.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* DefaultQuery =
    "SELECT descricao, preco, observacao FROM produtos WHERE codigo = :codigo";

struct Options {
    std::string codes, sqlite, postgres, query = DefaultQuery;
    double seconds = 10;
};

double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// utime + stime of pid in seconds; -1 when it cannot be read.
double processCpuSeconds(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')'); // the command name may hold spaces
    if (end == std::string::npos) {
        return -1;
    }
    std::vector<std::string> fields;
    std::size_t at = end + 2;
    while (at < text.size()) {
        const auto space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        at = space == std::string::npos ? text.size() : space + 1;
    }
    // fields[0] is field 3 (state): utime and stime are fields 14 and 15.
    if (fields.size() < 13) {
        return -1;
    }
    return static_cast<double>(std::atol(fields[11].c_str()) + std::atol(fields[12].c_str())) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs one() on the codes in turn: one pass unmeasured, then for the measured seconds.
// one() returns whether the code found a row.
template <typename One>
void measure(const std::vector<std::string>& codes, double seconds, long serverPid, One one) {
    for (const std::string& code : codes) {
        one(code);
    }
    using Clock = std::chrono::steady_clock;
    const double serverStart = serverPid > 0 ? processCpuSeconds(serverPid) : -1;
    const double cpuStart = processCpuSeconds();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long queries = 0;
    long found = 0;
    for (std::size_t i = 0; Clock::now() < end; i = (i + 1) % codes.size()) {
        found += one(codes[i]) ? 1 : 0;
        ++queries;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuStart;
    std::printf("queries %ld in %.1f s (%.0f per second), found %ld\n", queries, elapsed,
                static_cast<double>(queries) / elapsed, found);
    std::printf("client CPU %.2f us per query\n", cpu * 1e6 / static_cast<double>(queries));
    if (serverPid > 0) {
        const double server = processCpuSeconds(serverPid) - serverStart;
        std::printf("server CPU %.2f us per query\n", server * 1e6 / static_cast<double>(queries));
    }
}

int runSqlite(const Options& o, const std::vector<std::string>& codes) {
    sqlite3* db = nullptr;
    if (::sqlite3_open_v2(o.sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "db_reference: %s\n", ::sqlite3_errmsg(db));
        return 1;
    }
    // As plinvard's connections: 512 KB of page cache.
    ::sqlite3_exec(db, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (::sqlite3_prepare_v2(db, o.query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "db_reference: %s\n", ::sqlite3_errmsg(db));
        return 1;
    }
    std::string fields;
    measure(codes, o.seconds, 0, [&](const std::string& code) {
        ::sqlite3_bind_text(statement, 1, code.data(), static_cast<int>(code.size()),
                            SQLITE_STATIC);
        bool found = false;
        if (::sqlite3_step(statement) == SQLITE_ROW) {
            found = true;
            fields.clear();
            for (int column = 0; column < 3; ++column) {
                const auto* text = ::sqlite3_column_text(statement, column);
                fields.append(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
        }
        ::sqlite3_reset(statement);
        return found;
    });
    ::sqlite3_finalize(statement);
    ::sqlite3_close(db);
    return 0;
}

int runPostgres(const Options& o, const std::vector<std::string>& codes) {
    PGconn* connection = ::PQconnectdb(o.postgres.c_str());
    if (::PQstatus(connection) != CONNECTION_OK) {
        std::fprintf(stderr, "db_reference: %s", ::PQerrorMessage(connection));
        return 1;
    }
    // libpq numbers its parameters: :codigo is $1.
    std::string query = o.query;
    if (const auto at = query.find(":codigo"); at != std::string::npos) {
        query.replace(at, 7, "$1");
    }
    PGresult* prepared = ::PQprepare(connection, "consulta", query.c_str(), 1, nullptr);
    if (::PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "db_reference: %s", ::PQerrorMessage(connection));
        return 1;
    }
    ::PQclear(prepared);
    std::string fields;
    bool failed = false;
    measure(codes, o.seconds, ::PQbackendPID(connection), [&](const std::string& code) {
        const char* values[] = {code.c_str()};
        PGresult* result = ::PQexecPrepared(connection, "consulta", 1, values, nullptr, nullptr, 0);
        bool found = false;
        if (::PQresultStatus(result) != PGRES_TUPLES_OK) {
            failed = true;
        } else if (::PQntuples(result) > 0) {
            found = true;
            fields.clear();
            for (int column = 0; column < 3; ++column) {
                fields.append(::PQgetvalue(result, 0, column));
            }
        }
        ::PQclear(result);
        return found;
    });
    ::PQfinish(connection);
    if (failed) {
        std::fprintf(stderr, "db_reference: a query failed\n");
        return 1;
    }
    return 0;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--codes") {
            o.codes = value;
        } else if (name == "--sqlite") {
            o.sqlite = value;
        } else if (name == "--postgres") {
            o.postgres = value;
        } else if (name == "--seconds") {
            o.seconds = std::atof(value);
        } else if (name == "--query") {
            o.query = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !o.codes.empty() && (o.sqlite.empty() != o.postgres.empty());
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: db_reference --codes FILE (--sqlite FILE | --postgres "
                             "CONNINFO) [--seconds 10] [--query SQL]\n");
        return 1;
    }
    std::vector<std::string> codes;
    std::ifstream file(options.codes);
    for (std::string line; std::getline(file, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (!line.empty()) {
            codes.push_back(line);
        }
    }
    if (codes.empty()) {
        std::fprintf(stderr, "db_reference: no codes in %s\n", options.codes.c_str());
        return 1;
    }
    return options.sqlite.empty() ? runPostgres(options, codes) : runSqlite(options, codes);
}
