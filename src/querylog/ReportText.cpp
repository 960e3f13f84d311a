/*
 * Builds report text in a string that the caller owns. Section appends each table as CSV, or as
 * aligned columns in two passes over the rows, widths first and text second.
 */
#include "querylog/ReportText.h"

#include <QDateTime>
#include <algorithm>

namespace querylog::report {
namespace {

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

} // namespace

std::string TimeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

void Section(std::string& out, const std::string& title, const Table& rows, bool csv) {
    // An empty out marks the first section, which gets no separating line.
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
        // Rows may differ in length, so width grows to the longest.
        width.resize(std::max(width.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) {
            width[i] = std::max(width[i], row[i].size());
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The first pass made width[i] at least this cell's size, so width 5 and size 3 give 4
            // spaces, never a wrapped count.
            if (i + 1 < row.size()) {
                line += std::string(width[i] - row[i].size() + 2, ' ');
            }
        }
        out += line + "\n";
    }
}

} // namespace querylog::report
