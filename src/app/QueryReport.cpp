#include "app/QueryReport.h"

#include "app/ExitCode.h"
#include "language/SearchSystemNames.h"
#include "platform/Win1252.h"
#include "querylog/QueryLog.h"
#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

int RunReport(const std::string& folder, int days, std::optional<querylog::ReportSection> csv) {
    const std::string path = folder + querylog::FileName;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        std::fprintf(stderr, "plinvard: no query log %s\n", path.c_str());
        return exitcode::Failure;
    }
    std::string error;
    const auto data = querylog::ReadReport(path, days, QDateTime::currentMSecsSinceEpoch(), error);
    if (!data) {
        std::fprintf(stderr, "plinvard: cannot read the query log %s: %s\n", path.c_str(),
                     error.c_str());
        return exitcode::Failure;
    }
    const int code = settings::LoadSettings(folder).Linguagem;
    std::array<std::string, 4> systems;
    const auto names = language::SearchSystemNames(folder, code);
    for (std::size_t i = 0; i < systems.size(); ++i) {
        systems[i] = win1252::toUnicode(names[i]).toStdString();
    }
    const querylog::ReportTexts texts = querylog::TextsOf(LanguageOf(code), systems);
    // A spreadsheet on Linux reads UTF-8; the columns are for the terminal, in its own
    // character set (UTF-8 too where Qt runs, as --lookup prints).
    const QByteArray out =
        csv ? QByteArray::fromStdString(
                  querylog::CsvTable(querylog::SectionTable(*data, *csv, texts)))
            : QString::fromStdString(querylog::PlainReport(*data, texts)).toLocal8Bit();
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return exitcode::Success;
}
