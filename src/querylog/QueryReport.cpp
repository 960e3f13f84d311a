#include "querylog/QueryLog.h"
#include "querylog/ReportText.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <map>

namespace querylog {
namespace {

using report::Section;
using report::Table;
using report::TimeText;

// Nearest rank: the smallest value with at least p percent of the values at or below it.
qint64 percentile(const std::vector<qint64>& sorted, int p) {
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

} // namespace

std::string Report(const std::string& path, int days, bool csv, std::int64_t now) {
    const QString name = QStringLiteral("plinvard-relatorio");
    std::string out;
    std::string error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (!db.open() ||
            !q.prepare(QStringLiteral("SELECT codigo, resultado, hora, endereco, sistema, ms FROM "
                                      "consultas WHERE hora >= :desde ORDER BY hora"))) {
            error = db.lastError().isValid() ? db.lastError().text().toStdString()
                                             : q.lastError().text().toStdString();
        } else {
            q.bindValue(QStringLiteral(":desde"), qint64(now - qint64(days) * 86400000));
            if (!q.exec()) {
                error = q.lastError().text().toStdString();
            }
        }
        struct Count {
            long n = 0;
            qint64 last = 0;
        };
        std::map<std::string, Count> notFound, asked;
        std::map<std::string, long> perTerminal;
        std::map<int, std::vector<qint64>> times;
        while (error.empty() && q.next()) {
            const std::string code = q.value(0).toString().toStdString();
            const std::string outcome = q.value(1).toString().toStdString();
            const qint64 hora = q.value(2).toLongLong();
            Count& a = asked[code];
            ++a.n;
            a.last = hora;
            if (outcome == NotFound) {
                Count& c = notFound[code];
                ++c.n;
                c.last = hora;
            }
            ++perTerminal[q.value(3).toString().toStdString()];
            // Offline took no search; a reply nobody asked for last has no time.
            if (outcome != Offline && !q.value(5).isNull()) {
                times[q.value(4).toInt()].push_back(q.value(5).toLongLong());
            }
        }
        // Most counted first; equal counts by code, so the report is the same every time.
        auto ranked = [](const std::map<std::string, Count>& m) {
            std::vector<std::pair<std::string, Count>> v(m.begin(), m.end());
            std::stable_sort(v.begin(), v.end(),
                             [](const auto& x, const auto& y) { return x.second.n > y.second.n; });
            return v;
        };
        Table t{{"codigo", "vezes", "ultima"}};
        for (const auto& [code, c] : ranked(notFound)) {
            t.push_back({code, std::to_string(c.n), TimeText(c.last)});
        }
        Section(out, "Codigos nao encontrados", t, csv);
        t = {{"codigo", "vezes"}};
        auto top = ranked(asked);
        top.resize(std::min<std::size_t>(top.size(), 20));
        for (const auto& [code, c] : top) {
            t.push_back({code, std::to_string(c.n)});
        }
        Section(out, "Codigos mais consultados", t, csv);
        t = {{"terminal", "respostas"}};
        for (const auto& [address, n] : perTerminal) {
            t.push_back({address, std::to_string(n)});
        }
        Section(out, "Respostas por terminal", t, csv);
        t = {{"sistema", "respostas", "p50_ms", "p99_ms"}};
        for (auto& [system, v] : times) {
            std::sort(v.begin(), v.end());
            t.push_back({std::to_string(system), std::to_string(v.size()),
                         std::to_string(percentile(v, 50)), std::to_string(percentile(v, 99))});
        }
        Section(out, "Tempo de resposta por sistema", t, csv);
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.empty()) {
        return "plinvard: cannot read the query log " + path + ": " + error + "\n";
    }
    return out;
}

} // namespace querylog
