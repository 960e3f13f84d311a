#pragma once

#include <QString>
#include <string>

namespace querylog {

// Where the chain's query log goes: a PostgreSQL server and this shop's name for its rows
// there. Texts are Windows-1252 bytes, as Configuracao.ini holds them.
struct ChainTarget {
    std::string server; // empty: the driver's default (a local socket)
    int port = 0;       // 0: the driver's default
    std::string base;
    std::string user;
    std::string password;
    std::string shop;

    bool operator==(const ChainTarget&) const = default;
    // The server as log lines name it, "SERVER:PORT/BASE": never the password.
    std::string destination() const;
};

// The table of the chain's database: every shop's rows, one row per local row, known by
// the shop's name, the origin (the Consultas.db it came from) and its id there, so that a
// row sent twice is kept once.
inline constexpr const char* ChainTable = "consultas";

// Opens the QPSQL connection called name to target. Connecting and each statement end
// within timeoutSeconds (a server that stops answering included). Empty when it is open;
// otherwise why not, without the password, and the connection is removed again.
std::string OpenChainDatabase(const QString& name, const ChainTarget& target, int timeoutSeconds);

// text with every occurrence of secret replaced by "***".
std::string Redacted(std::string text, const std::string& secret);

} // namespace querylog
