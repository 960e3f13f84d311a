/*
 * Fills a ReportData from the chain's PostgreSQL table with four grouped queries, run one after
 * another on a single named connection. Each query goes through collect, whose callback turns rows
 * into entries of one member of the result. The queries are joined by &&, so the first failure
 * stops the rest and its text becomes the error. On success and failure alike the connection is
 * closed and its name removed before the function returns.
 */
#include "querylog/ChainReport.h"

#include "querylog/QueryLog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>

namespace querylog {
namespace {

// Runs one grouped query of the report, handing each row to take. False with error.
bool collect(QSqlDatabase& db, const QString& sql, const QString& shop, qint64 since,
             std::string& error, const std::function<void(const QSqlQuery&)>& take) {
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        // simplified folds a driver message of several lines into one line.
        error = q.lastError().text().simplified().toStdString();
        return false;
    }
    q.bindValue(QStringLiteral(":desde"), since);
    // The placeholder is in the text only when one shop is asked for; a value bound to a name the
    // statement lacks would not match its parameters.
    if (sql.contains(QLatin1String(":loja"))) {
        q.bindValue(QStringLiteral(":loja"), shop);
    }
    if (!q.exec()) {
        error = q.lastError().text().simplified().toStdString();
        return false;
    }
    while (q.next()) {
        take(q);
    }
    return true;
}

// A NULL column comes out as an empty string.
std::string text(const QSqlQuery& q, int column) {
    return q.value(column).toString().toStdString();
}

} // namespace

std::optional<ReportData> ReadChainReport(const ChainTarget& target, const std::string& shop,
                                          int days, std::int64_t now, std::string& error) {
    const bool all = shop == AllShops;
    const QString name = QStringLiteral("plinvard-relatorio-rede");
    // The tail shared by the four queries. It ends inside the WHERE clause, so a query can append
    // a further " AND ..." before its GROUP BY.
    const QString rows =
        QStringLiteral(" FROM %1 WHERE hora >= :desde%2")
            .arg(ChainTable, all ? QString() : QStringLiteral(" AND loja = :loja"));
    // Computed in 64 bits: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
    const qint64 since = now - qint64(days) * QueryLog::DayMs;
    const QString loja = QString::fromStdString(shop);
    ReportData data;
    error = OpenChainDatabase(name, target, 60);
    if (error.empty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Makes a callback for rows of code, count and last time. It refers to the vector inside
        // data, which outlives the query.
        const auto codeCount = [](std::vector<ReportData::CodeCount>& into) {
            return [&into](const QSqlQuery& q) {
                into.push_back(
                    {text(q, 0), long(q.value(1).toLongLong()), q.value(2).toLongLong()});
            };
        };
        // Ties by the bytes of the code, and addresses in byte order, as ReadReport orders
        // them. percentile_disc is the nearest rank: the smallest value with at least that
        // share of the values at or below it. Offline took no search; a reply nobody asked
        // for last has no time.
        const bool read =
            collect(db,
                    "SELECT codigo, count(*), max(hora)" + rows + " AND resultado = '" + NotFound +
                        "' GROUP BY codigo ORDER BY count(*) DESC, codigo COLLATE \"C\"",
                    loja, since, error, codeCount(data.notFound)) &&
            collect(db,
                    "SELECT codigo, count(*), max(hora)" + rows +
                        " GROUP BY codigo ORDER BY count(*) DESC, codigo COLLATE \"C\" LIMIT 20",
                    loja, since, error, codeCount(data.mostAsked)) &&
            collect(db,
                    (all ? QStringLiteral("SELECT loja || ' ' || endereco, count(*)")
                         : QStringLiteral("SELECT endereco, count(*)")) +
                        rows +
                        (all ? " GROUP BY loja, endereco ORDER BY loja COLLATE \"C\", endereco "
                               "COLLATE \"C\""
                             : " GROUP BY endereco ORDER BY endereco COLLATE \"C\""),
                    loja, since, error,
                    [&data](const QSqlQuery& q) {
                        data.terminals.emplace_back(text(q, 0), long(q.value(1).toLongLong()));
                    }) &&
            collect(db,
                    "SELECT sistema, count(*), percentile_disc(0.5) WITHIN GROUP (ORDER BY ms), "
                    "percentile_disc(0.99) WITHIN GROUP (ORDER BY ms)" +
                        rows + " AND resultado <> '" + Offline +
                        "' AND ms IS NOT NULL GROUP BY sistema ORDER BY sistema",
                    loja, since, error, [&data](const QSqlQuery& q) {
                        // In the order of the SELECT: system, count, p50, p99. For the times 10,
                        // 20, 30 and 40 these are 20 and 40.
                        data.times.push_back({q.value(0).toInt(), long(q.value(1).toLongLong()),
                                              q.value(2).toLongLong(), q.value(3).toLongLong()});
                    });
        // A failure without a driver text still needs a message, because an empty error means
        // success below.
        if (!read && error.empty()) {
            error = "cannot read the table " + std::string(ChainTable);
        }
        db.close();
    }
    // Done after the block, since Qt wants no handle of a connection left when its name is
    // removed.
    QSqlDatabase::removeDatabase(name);
    if (!error.empty()) {
        error = Redacted(error, target.password);
        return std::nullopt;
    }
    return data;
}

} // namespace querylog
