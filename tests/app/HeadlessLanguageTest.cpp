#include "support/FreePort.h"
#include "support/SignalProcess.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>

namespace {

struct StoredCase {
    const char* name;
    const char* ini;      // [Programa] of Configuracao.ini (a free port is added); no table
    const char* expected; // the log line that says the system is not configured
};

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class HeadlessLanguage : public ::testing::TestWithParam<StoredCase> {};

// plinvard reads everything from the folder of its executable: a copy runs in a
// temporary program folder.
TEST_P(HeadlessLanguage, LoadsTheStoredLanguageWithoutAskingOrWriting) {
    TempFolder folder;
    const std::string exe = folder.file("plinvard");
    std::filesystem::copy_file(PLINVARD_EXE, exe);
    const std::string ini = GetParam().ini + ("Porta=" + FreePortText() + "\r\n");
    folder.write("Configuracao.ini", ini);

    QProcess run;
    run.start(QString::fromStdString(exe), {"--headless"});
    ASSERT_TRUE(run.waitForStarted(20000));
    // The program folder comes first; the notice of the missing table follows it.
    const QByteArray expected(GetParam().expected);
    QByteArray out;
    while (!out.contains(expected + '\n') && run.waitForReadyRead(20000)) {
        out += run.readAllStandardOutput();
    }
    SignalProcess(run, SIGTERM);
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(out).split('\n');
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Program folder: "))) << out.toStdString();
    ASSERT_GE(lines.size(), 2) << out.toStdString();
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(GetParam().expected))) << out.toStdString();
    for (const char* file : {"Portugues.ini", "English.ini", "Espanol.ini"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("Language/") + file)) << file;
    }
    EXPECT_EQ(folder.read("Configuracao.ini"), ini);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, HeadlessLanguage,
    ::testing::Values(
        StoredCase{"English", "[Programa]\r\nLinguagem=10\r\n", "Unconfigured system"},
        StoredCase{"Spanish", "[Programa]\r\nLinguagem=11\r\n", "Configure el sistema!"},
        StoredCase{"TwelveRunsInPortuguese", "[Programa]\r\nLinguagem=12\r\n",
                   "Configure o Sistema!"},
        StoredCase{"NoCodeRunsInPortuguese", "[Programa]\r\n", "Configure o Sistema!"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
