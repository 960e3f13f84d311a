/*
 * Turns a SQLite query log into report text in two stages. ReadReport scans the rows of the last
 * days and lets Count sum them into a ReportData. SectionTable then makes one section of such data
 * into rows of strings, headings first, which PlainReport aligns for reading and CsvTable writes
 * as CSV. Wording comes from TextsOf, and the section's enum value picks its title and headings.
 */
#include "querylog/QueryReport.h"

#include "platform/Win1252.h"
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

// The enum's value is the position in titles and headings, so the lists in TextsOf must follow the
// order of those values.
std::size_t index(ReportSection section) {
    return static_cast<std::size_t>(section);
}

// The text is in the machine's local time zone.
std::string timeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// Nearest rank: the smallest value with at least p percent of the values at or below it.
qint64 percentile(const std::vector<qint64>& sorted, int p) {
    // sorted must be ascending and not empty. With four values, p 50 gives rank 2 and p 99 gives
    // ceil(3.96), rank 4.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(sorted.size())));
    // Ranks count from 1; the lower bound keeps a rank of 0 from wrapping round to a huge index.
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// Characters of a UTF-8 text: every byte but the continuation bytes 10xxxxxx.
std::size_t characters(const std::string& text) {
    // "código" is 7 bytes in UTF-8 but 6 characters, and columns padded by bytes would not line
    // up.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string csvField(const std::string& s) {
    std::string field = s;
    // Spreadsheet programs take a field with such a start for a formula. The apostrophe makes it
    // text, so "-5" is written as "'-5".
    if (!field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos) {
        field.insert(0, 1, '\'');
    }
    // Quotes are added only where a separator, a quote or a line break needs them, and inner
    // quotes are doubled: a"b becomes "a""b".
    if (field.find_first_of(",;\"\r\n") == std::string::npos) {
        return field;
    }
    std::string out = "\"";
    for (char c : field) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

// Most counted first; equal counts by code, so the report is the same every time.
std::vector<ReportData::CodeCount> ranked(const std::map<std::string, ReportData::CodeCount>& m) {
    std::vector<ReportData::CodeCount> v;
    for (const auto& [code, c] : m) {
        v.push_back(c);
    }
    // The map delivers the codes in byte order and a stable sort keeps that order among equal
    // counts: a 3, b 3, c 5 becomes c, a, b.
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& x, const auto& y) { return x.count > y.count; });
    return v;
}

// The rows of the query, counted into data.
void Count(QSqlQuery& q, ReportData& data) {
    // One pass fills all four maps. Codes are counted under their converted UTF-8 text, the same
    // text the report shows.
    std::map<std::string, ReportData::CodeCount> notFound, asked;
    std::map<std::string, long> perTerminal;
    std::map<int, std::vector<qint64>> times;
    while (q.next()) {
        // The log keeps a code's Windows-1252 bytes one character each.
        const std::string code =
            win1252::toUnicode(q.value(0).toString().toLatin1().toStdString()).toStdString();
        const std::string outcome = q.value(1).toString().toStdString();
        const qint64 hora = q.value(2).toLongLong();
        ReportData::CodeCount& a = asked[code];
        a.code = code;
        ++a.count;
        // Simply overwritten, which gives the latest time only because the query returns its rows
        // in order of hora.
        a.last = hora;
        if (outcome == NotFound) {
            ReportData::CodeCount& c = notFound[code];
            c.code = code;
            ++c.count;
            c.last = hora;
        }
        ++perTerminal[q.value(3).toString().toStdString()];
        // Offline took no search; a reply nobody asked for last has no time.
        if (outcome != Offline && !q.value(5).isNull()) {
            // A system gets its list with its first value, so percentile is never given an empty
            // one.
            times[q.value(4).toInt()].push_back(q.value(5).toLongLong());
        }
    }
    data.notFound = ranked(notFound);
    data.mostAsked = ranked(asked);
    // Cut after the ranking, so the 20 highest counts stay. The minimum matters because resize
    // would pad a shorter list with blank entries.
    data.mostAsked.resize(std::min<std::size_t>(data.mostAsked.size(), 20));
    data.terminals.assign(perTerminal.begin(), perTerminal.end());
    // Systems come out in ascending number; each list is sorted in place because percentile reads
    // by rank.
    for (auto& [system, v] : times) {
        std::sort(v.begin(), v.end());
        data.times.push_back(
            {system, static_cast<long>(v.size()), percentile(v, 50), percentile(v, 99)});
    }
}

} // namespace

// These names are also what SectionNamed accepts, so changing one changes the input understood as
// well as the list shown.
const char* SectionName(ReportSection section) {
    switch (section) {
    case ReportSection::NotFound:
        return "not-found";
    case ReportSection::MostAsked:
        return "most-asked";
    case ReportSection::Terminals:
        return "terminals";
    case ReportSection::Times:
        return "times";
    }
    return "";
}

// The match is exact, capitals included; an unknown or empty name gives nullopt.
std::optional<ReportSection> SectionNamed(std::string_view name) {
    for (ReportSection section : ReportSections) {
        if (name == SectionName(section)) {
            return section;
        }
    }
    return std::nullopt;
}

std::string SectionNameList() {
    std::string list;
    for (ReportSection section : ReportSections) {
        // The separator goes before each name but the first, so none is left at the end.
        list += (list.empty() ? "" : ", ") + std::string(SectionName(section));
    }
    return list;
}

// Each headings list must have as many columns as SectionTable writes for that section: three,
// two, two and four. The names in systems are passed through in whatever language they come.
ReportTexts TextsOf(LanguageCode language, const std::array<std::string, 4>& systems) {
    ReportTexts texts;
    texts.systems = systems;
    switch (language) {
    case LanguageCode::English:
        texts.titles = {"Codes not found", "Most asked codes", "Answers per terminal",
                        "Answer time per search system"};
        texts.headings = {{{"code", "times", "last"},
                           {"code", "times"},
                           {"terminal", "answers"},
                           {"system", "answers", "p50_ms", "p99_ms"}}};
        break;
    case LanguageCode::Spanish:
        texts.titles = {"Códigos no encontrados", "Códigos más consultados",
                        "Respuestas por terminal", "Tiempo de respuesta por sistema"};
        texts.headings = {{{"código", "veces", "última"},
                           {"código", "veces"},
                           {"terminal", "respuestas"},
                           {"sistema", "respuestas", "p50_ms", "p99_ms"}}};
        break;
    case LanguageCode::Portuguese:
        texts.titles = {"Códigos não encontrados", "Códigos mais consultados",
                        "Respostas por terminal", "Tempo de resposta por sistema"};
        texts.headings = {{{"código", "vezes", "última"},
                           {"código", "vezes"},
                           {"terminal", "respostas"},
                           {"sistema", "respostas", "p50_ms", "p99_ms"}}};
        break;
    }
    return texts;
}

std::optional<ReportData> ReadReport(const std::string& path, int days, std::int64_t now,
                                     std::string& error) {
    const QString name = QStringLiteral("plinvard-relatorio");
    ReportData data;
    error.clear();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString(path));
        // Read-only, so a wrong path is an error instead of creating an empty database. It has to
        // be set before open.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        // prepare runs only if open succeeded.
        if (!db.open() ||
            !q.prepare(QStringLiteral("SELECT codigo, resultado, hora, endereco, sistema, ms FROM "
                                      "consultas WHERE hora >= :desde ORDER BY hora"))) {
            // The connection's error is preferred when it has one; otherwise the failure was in
            // prepare and the query holds the text.
            error = db.lastError().isValid() ? db.lastError().text().toStdString()
                                             : q.lastError().text().toStdString();
        } else {
            q.bindValue(QStringLiteral(":desde"), qint64(now - qint64(days) * QueryLog::DayMs));
            if (q.exec()) {
                Count(q, data);
            } else {
                error = q.lastError().text().toStdString();
            }
        }
        // Releases the statement first, so that SQLite can close the connection.
        q = QSqlQuery();
        db.close();
    }
    // Outside the block, where db and q no longer exist, as Qt requires for removing a connection.
    QSqlDatabase::removeDatabase(name);
    if (!error.empty()) {
        return std::nullopt;
    }
    return data;
}

Table SectionTable(const ReportData& data, ReportSection section, const ReportTexts& texts) {
    // The headings become the first row, so both output forms treat them like any other row.
    Table t{texts.headings[index(section)]};
    switch (section) {
    case ReportSection::NotFound:
        for (const auto& c : data.notFound) {
            t.push_back({c.code, std::to_string(c.count), timeText(c.last)});
        }
        break;
    case ReportSection::MostAsked:
        for (const auto& c : data.mostAsked) {
            t.push_back({c.code, std::to_string(c.count)});
        }
        break;
    case ReportSection::Terminals:
        for (const auto& [address, n] : data.terminals) {
            t.push_back({address, std::to_string(n)});
        }
        break;
    case ReportSection::Times:
        for (const auto& s : data.times) {
            // The stored number is used as an index only if it is in range and has a name.
            // Otherwise the number itself is shown: system 7 appears as "7".
            const bool named = s.system >= 0 && s.system < int(texts.systems.size()) &&
                               !texts.systems[std::size_t(s.system)].empty();
            t.push_back({named ? texts.systems[std::size_t(s.system)] : std::to_string(s.system),
                         std::to_string(s.answers), std::to_string(s.p50), std::to_string(s.p99)});
        }
        break;
    }
    return t;
}

std::string PlainReport(const ReportData& data, const ReportTexts& texts) {
    std::string out;
    for (ReportSection section : ReportSections) {
        // A blank line separates the sections, with none before the first.
        if (!out.empty()) {
            out += "\n";
        }
        out += texts.titles[index(section)] + "\n";
        const Table rows = SectionTable(data, section, texts);
        std::vector<std::size_t> width;
        for (const auto& row : rows) {
            // Only ever grows, so rows of different lengths would still each find a width for
            // their cells.
            width.resize(std::max(width.size(), row.size()));
            for (std::size_t i = 0; i < row.size(); ++i) {
                width[i] = std::max(width[i], characters(row[i]));
            }
        }
        for (const auto& row : rows) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                // The last cell is not padded, which leaves no spaces at the end of the line.
                if (i + 1 < row.size()) {
                    // The widest cell gets two spaces, a shorter one more: 6 characters in a
                    // column of 8 are followed by 4. The width is at least each cell's length, so
                    // the subtraction cannot wrap.
                    line += std::string(width[i] - characters(row[i]) + 2, ' ');
                }
            }
            out += line + "\n";
        }
    }
    return out;
}

// Every cell, headings included, passes through csvField. Lines end in CRLF, the customary line
// end of CSV, also after the last row.
std::string CsvTable(const Table& table) {
    std::string out;
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            out += (i ? "," : "") + csvField(row[i]);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace querylog
