/*
 * Prints the query log report from one of two sources. With a shop the data comes from the chain's
 * database through chainData, otherwise from the log file in the folder; both end in the same
 * ReportData, so everything after the choice is shared. The texts are then prepared in the
 * configured language, and the report is rendered as one CSV section or as plain columns. Messages
 * go to standard error, which keeps standard output clean for redirection.
 */
#include "app/QueryReport.h"

#include "app/ExitCode.h"
#include "language/SearchSystemNames.h"
#include "platform/Win1252.h"
#include "querylog/ChainReport.h"
#include "querylog/QueryLog.h"
#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace {

// The data of the chain's table for shop, from [Registro] of folder; nullopt when it
// cannot be read, said on standard error.
std::optional<querylog::ReportData> chainData(const std::string& folder, int days,
                                              const std::string& shop) {
    std::string problem;
    const Settings s = settings::LoadSettings(folder, &problem);
    // Tested before the driver, so that settings which could not be read are reported as such and
    // not as a wrong driver.
    if (!problem.empty()) {
        std::fprintf(stderr, "plinvard: %s\n", problem.c_str());
        return std::nullopt;
    }
    if (s.RegistroDriver != "QPSQL") {
        std::fprintf(stderr,
                     "plinvard: --loja reads the chain's query log, but [Registro] Driver is %s "
                     "in %s%s: set Driver=QPSQL and the server's keys\n",
                     s.RegistroDriver.c_str(), folder.c_str(), settings::FileName);
        return std::nullopt;
    }
    const querylog::ChainTarget target{s.RegistroServidor, s.RegistroPorta, s.RegistroBase,
                                       s.RegistroUsuario,  s.RegistroSenha, s.RegistroLoja};
    std::string error;
    auto data =
        querylog::ReadChainReport(target, shop, days, QDateTime::currentMSecsSinceEpoch(), error);
    // The error is printed here, and the empty result goes back to RunReport, which turns it into
    // the failure exit code without a second message.
    if (!data) {
        std::fprintf(stderr, "plinvard: cannot read the chain's query log at %s: %s\n",
                     target.destination().c_str(), error.c_str());
    }
    return data;
}

} // namespace

int RunReport(const std::string& folder, int days, std::optional<querylog::ReportSection> csv,
              const std::string& shop) {
    // Past the branches below this holds a value, since each failure returns first; the
    // dereferences further down rely on that.
    std::optional<querylog::ReportData> data;
    if (!shop.empty()) {
        data = chainData(folder, days, shop);
        if (!data) {
            return exitcode::Failure;
        }
    } else {
        const std::string path = folder + querylog::FileName;
        // A log that does not exist gets its own message, distinct from one that exists but cannot
        // be read.
        if (!QFileInfo::exists(QString::fromStdString(path))) {
            std::fprintf(stderr, "plinvard: no query log %s\n", path.c_str());
            return exitcode::Failure;
        }
        std::string error;
        data = querylog::ReadReport(path, days, QDateTime::currentMSecsSinceEpoch(), error);
        if (!data) {
            std::fprintf(stderr, "plinvard: cannot read the query log %s: %s\n", path.c_str(),
                         error.c_str());
            return exitcode::Failure;
        }
    }
    const int code = settings::LoadSettings(folder).Linguagem;
    std::array<std::string, 4> systems;
    const auto names = language::SearchSystemNames(folder, code);
    for (std::size_t i = 0; i < systems.size(); ++i) {
        // The names arrive as Windows-1252 and leave as UTF-8, the encoding from which both output
        // forms below are made.
        systems[i] = win1252::toUnicode(names[i]).toStdString();
    }
    const querylog::ReportTexts texts = querylog::TextsOf(LanguageOf(code), systems);
    // A spreadsheet on Linux reads UTF-8; the columns are for the terminal, in its own
    // character set (UTF-8 too where Qt runs, as --lookup prints).
    const QByteArray out =
        csv ? QByteArray::fromStdString(
                  querylog::CsvTable(querylog::SectionTable(*data, *csv, texts)))
            : QString::fromStdString(querylog::PlainReport(*data, texts)).toLocal8Bit();
    // Written by length and not as a format string, so a "%" in the report comes out unchanged.
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return exitcode::Success;
}
