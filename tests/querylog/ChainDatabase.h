#pragma once

#include "querylog/ChainTarget.h"
#include "search/PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <map>
#include <string>
#include <vector>

// The chain's database on a PostgreSQL server of the test's own: a login that owns the
// database "rede" (so that the first shop creates the table), and readers of what the
// shops sent there.
namespace chaindb {

inline constexpr const char* User = "rede";
// A space and quotes: it must reach the server as written, and never a log line.
inline constexpr const char* Password = "s3nha 'da' rede";

// Empty when the login and its database are made; else the error.
inline std::string SetUp(const PostgresServer& pg) {
    if (!pg.error().empty()) {
        return pg.error();
    }
    return pg.run(
        {"CREATE ROLE rede LOGIN PASSWORD 's3nha ''da'' rede'", "CREATE DATABASE rede OWNER rede"},
        QStringLiteral("postgres"));
}

inline querylog::ChainTarget Target(const PostgresServer& pg, const std::string& shop) {
    return {"127.0.0.1", pg.port(), "rede", User, Password, shop};
}

// The codes the chain's table holds for shop (every shop when empty), by shop and id; a
// missing table or a server that does not answer gives none.
inline std::map<std::string, std::vector<std::string>> Codes(const PostgresServer& pg,
                                                             const std::string& shop = {}) {
    std::map<std::string, std::vector<std::string>> codes;
    const QString name = QStringLiteral("chain-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(pg.port());
        db.setDatabaseName(QStringLiteral("rede"));
        db.setUserName(User);
        db.setPassword(QString::fromUtf8(Password));
        db.setConnectOptions(QStringLiteral("connect_timeout=2"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(shop.empty() ? "SELECT loja, codigo FROM consultas ORDER BY loja, id"
                                   : "SELECT loja, codigo FROM consultas WHERE loja = ? "
                                     "ORDER BY id");
            if (!shop.empty()) {
                q.addBindValue(QString::fromStdString(shop));
            }
            if (q.exec()) {
                while (q.next()) {
                    codes[q.value(0).toString().toStdString()].push_back(
                        q.value(1).toString().toStdString());
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return codes;
}

inline std::size_t Count(const PostgresServer& pg, const std::string& shop) {
    const auto codes = Codes(pg, shop);
    const auto it = codes.find(shop);
    return it == codes.end() ? 0 : it->second.size();
}

} // namespace chaindb
