#include "querylog/ChainReport.h"

#include "querylog/QueryLog.h"
#include "querylog/ReportText.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace querylog {
namespace {

using report::Table;

// Runs one grouped query of the report and appends its rows, each column as text (the
// columns listed in times as report times). False with error.
bool collect(QSqlDatabase& db, const QString& sql, const QString& shop, qint64 since, Table& table,
             std::string& error, int timeColumn = -1) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error = q.lastError().text().simplified().toStdString();
        return false;
    }
    q.bindValue(QStringLiteral(":desde"), since);
    if (sql.contains(QLatin1String(":loja"))) {
        q.bindValue(QStringLiteral(":loja"), shop);
    }
    if (!q.exec()) {
        error = q.lastError().text().simplified().toStdString();
        return false;
    }
    const int columns = q.record().count();
    while (q.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < columns; ++i) {
            row.push_back(i == timeColumn ? report::TimeText(q.value(i).toLongLong())
                                          : q.value(i).toString().toStdString());
        }
        table.push_back(std::move(row));
    }
    return true;
}

} // namespace

std::string ChainReport(const ChainTarget& target, const std::string& shop, int days, bool csv,
                        std::int64_t now) {
    const bool all = shop == AllShops;
    const QString name = QStringLiteral("plinvard-relatorio-rede");
    // Ties ordered by the bytes of the code, as the local report orders them.
    const QString rows =
        QStringLiteral(" FROM %1 WHERE hora >= :desde%2")
            .arg(ChainTable, all ? QString() : QStringLiteral(" AND loja = :loja"));
    const qint64 since = now - qint64(days) * 86400000;
    const QString loja = QString::fromStdString(shop);
    std::string out;
    std::string error = OpenChainDatabase(name, target, 60);
    if (error.empty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        Table notFound{{"codigo", "vezes", "ultima"}};
        Table asked{{"codigo", "vezes"}};
        Table terminals =
            all ? Table{{"loja", "terminal", "respostas"}} : Table{{"terminal", "respostas"}};
        Table times{{"sistema", "respostas", "p50_ms", "p99_ms"}};
        // percentile_disc is the nearest rank: the smallest value with at least that share
        // of the values at or below it. Offline took no search; a reply nobody asked for
        // last has no time.
        const bool read =
            collect(db,
                    "SELECT codigo, count(*), max(hora)" + rows + " AND resultado = '" + NotFound +
                        "' GROUP BY codigo ORDER BY count(*) DESC, codigo COLLATE \"C\"",
                    loja, since, notFound, error, 2) &&
            collect(db,
                    "SELECT codigo, count(*)" + rows +
                        " GROUP BY codigo ORDER BY count(*) DESC, codigo COLLATE \"C\" LIMIT 20",
                    loja, since, asked, error) &&
            collect(db,
                    all ? "SELECT loja, endereco, count(*)" + rows +
                              " GROUP BY loja, endereco ORDER BY loja COLLATE \"C\", endereco "
                              "COLLATE \"C\""
                        : "SELECT endereco, count(*)" + rows +
                              " GROUP BY endereco ORDER BY endereco COLLATE \"C\"",
                    loja, since, terminals, error) &&
            collect(db,
                    "SELECT sistema, count(*), percentile_disc(0.5) WITHIN GROUP (ORDER BY ms), "
                    "percentile_disc(0.99) WITHIN GROUP (ORDER BY ms)" +
                        rows + " AND resultado <> '" + Offline +
                        "' AND ms IS NOT NULL GROUP BY sistema ORDER BY sistema",
                    loja, since, times, error);
        if (read) {
            report::Section(out, "Codigos nao encontrados", notFound, csv);
            report::Section(out, "Codigos mais consultados", asked, csv);
            report::Section(out, "Respostas por terminal", terminals, csv);
            report::Section(out, "Tempo de resposta por sistema", times, csv);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.empty()) {
        return "plinvard: cannot read the chain's query log at " + target.destination() + ": " +
               Redacted(error, target.password) + "\n";
    }
    return out;
}

} // namespace querylog
