#include "querylog/QueryLog.h"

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

using Table = std::vector<std::vector<std::string>>;

std::string timeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// Nearest rank: the smallest value with at least p percent of the values at or below it.
qint64 percentile(const std::vector<qint64>& sorted, int p) {
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) {
        return s;
    }
    std::string out = "\"";
    for (char c : s) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

void section(std::string& out, const std::string& title, const Table& rows, bool csv) {
    if (!out.empty()) {
        out += "\n";
    }
    out += csv ? "# " + title + "\n" : title + "\n";
    if (csv) {
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                out += (i ? "," : "") + csvField(row[i]);
            }
            out += "\n";
        }
        return;
    }
    std::vector<std::size_t> width;
    for (const auto& row : rows) {
        width.resize(std::max(width.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) {
            width[i] = std::max(width[i], row[i].size());
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                line += std::string(width[i] - row[i].size() + 2, ' ');
            }
        }
        out += line + "\n";
    }
}

// The start of the local hour that ms falls in.
std::int64_t hourStart(std::int64_t ms) {
    constexpr std::int64_t HourMs = 3600000;
    const std::int64_t offset =
        std::int64_t{QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc()} * 1000;
    const std::int64_t local = ms + offset;
    return local - (((local % HourMs) + HourMs) % HourMs) - offset;
}

} // namespace

std::string CsvField(const std::string& field) {
    return csvField(field);
}

ReportTables ReadReport(const std::string& path, int days, std::int64_t now) {
    const QString name = QStringLiteral("plinvard-relatorio");
    ReportTables out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        std::string& error = out.error;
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
            // Rows come in time order, so an hour once passed never comes back.
            const std::int64_t hour = hourStart(hora);
            if (out.perHour.empty() || out.perHour.back().start != hour) {
                out.perHour.push_back({hour, 0, 0});
            }
            ++out.perHour.back().answers;
            if (outcome == NotFound) {
                Count& c = notFound[code];
                ++c.n;
                c.last = hora;
                ++out.perHour.back().notFound;
            }
            ++perTerminal[q.value(3).toString().toStdString()];
            // Offline took no search; a reply nobody asked for last has no time.
            if (outcome != Offline && !q.value(5).isNull()) {
                times[q.value(4).toInt()].push_back(q.value(5).toLongLong());
            }
        }
        // Most counted first; equal counts by code, so the report is the same every time.
        auto ranked = [](const std::map<std::string, Count>& m) {
            std::vector<ReportTables::Count> v;
            for (const auto& [code, c] : m) {
                v.push_back({code, c.n, c.last});
            }
            std::stable_sort(v.begin(), v.end(),
                             [](const auto& x, const auto& y) { return x.times > y.times; });
            return v;
        };
        out.notFound = ranked(notFound);
        out.mostAsked = ranked(asked);
        out.mostAsked.resize(std::min(out.mostAsked.size(), ReportTables::MostAsked));
        out.perTerminal.assign(perTerminal.begin(), perTerminal.end());
        for (auto& [system, v] : times) {
            std::sort(v.begin(), v.end());
            out.times.push_back({system, v.size(), percentile(v, 50), percentile(v, 99)});
        }
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!out.error.empty()) {
        out.perHour.clear();
    }
    return out;
}

std::string Report(const std::string& path, int days, bool csv, std::int64_t now) {
    const ReportTables tables = ReadReport(path, days, now);
    if (!tables.error.empty()) {
        return "plinvard: cannot read the query log " + path + ": " + tables.error + "\n";
    }
    std::string out;
    Table t{{"codigo", "vezes", "ultima"}};
    for (const auto& c : tables.notFound) {
        t.push_back({c.code, std::to_string(c.times), timeText(c.last)});
    }
    section(out, "Codigos nao encontrados", t, csv);
    t = {{"codigo", "vezes"}};
    for (const auto& c : tables.mostAsked) {
        t.push_back({c.code, std::to_string(c.times)});
    }
    section(out, "Codigos mais consultados", t, csv);
    t = {{"terminal", "respostas"}};
    for (const auto& [address, n] : tables.perTerminal) {
        t.push_back({address, std::to_string(n)});
    }
    section(out, "Respostas por terminal", t, csv);
    t = {{"sistema", "respostas", "p50_ms", "p99_ms"}};
    for (const auto& x : tables.times) {
        t.push_back({std::to_string(x.system), std::to_string(x.answers), std::to_string(x.p50),
                     std::to_string(x.p99)});
    }
    section(out, "Tempo de resposta por sistema", t, csv);
    return out;
}

} // namespace querylog
