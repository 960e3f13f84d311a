#include "support/TempFolder.h"

#include <QProcess>
#include <QTcpServer>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// plinvard reads everything from the folder of its executable: run a copy in a
// temporary program folder.
struct Program {
    TempFolder folder;
    QString exe;

    explicit Program(const std::string& ini) {
        const std::string copy = folder.file("plinvard");
        std::filesystem::copy_file(PLINVARD_EXE, copy);
        exe = QString::fromStdString(copy);
        folder.write("Configuracao.ini", ini);
    }
};

TEST(CommandLine, LookupPrintsTheAnswerOfTheTable) {
    Program p("");
    p.folder.write("t.txt", "7891;ARROZ TIPO 1;1990;OFERTA\r\n");
    p.folder.write("Configuracao.ini", "[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + p.folder.file("t.txt") + "\r\n");
    QProcess run;
    run.start(p.exe, {"--lookup", "7891"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "7891;ARROZ TIPO 1;1990;OFERTA;\n");

    run.start(p.exe, {"--lookup", "1"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "\n") << "not found: the empty answer";
}

TEST(CommandLine, HeadlessNamesTheBusyPortAndFails) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    const std::string port = std::to_string(occupant.serverPort());
    Program p("[Programa]\r\nPorta=" + port + "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    QProcess run;
    run.start(p.exe, {"--headless"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_NE(run.exitCode(), 0);
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "an error, not a crash";
    const QStringList lines = QString::fromLocal8Bit(run.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QString::fromStdString(port))) << lines.last().toStdString();
}

TEST(CommandLine, HeadlessRefusesAPortOutsideTheTcpRange) {
    Program p("[Programa]\r\nPorta=70000\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    QProcess run;
    run.start(p.exe, {"--headless"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_TRUE(run.readAllStandardError().contains("cannot listen on port 70000"));
}

TEST(CommandLine, HeadlessReportsAScreenFolderThatCannotBeWritten) {
    Program p("[Programa]\r\nPorta=0\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    p.folder.write("Telas", "a file where the screen folder should be");
    QProcess run;
    run.start(p.exe, {"--headless"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_TRUE(run.readAllStandardError().contains("cannot start"));
}

TEST(CommandLine, HeadlessStopsCleanlyOnSigtermAndSigint) {
    for (int signal : {SIGTERM, SIGINT}) {
        Program p("[Programa]\r\nPorta=0\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
        QProcess run;
        run.start(p.exe, {"--headless"});
        ASSERT_TRUE(run.waitForStarted(20000));
        ASSERT_TRUE(run.waitForReadyRead(20000));
        EXPECT_TRUE(run.readAllStandardOutput().contains("Listening"));
        ::kill(static_cast<pid_t>(run.processId()), signal);
        ASSERT_TRUE(run.waitForFinished(20000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_TRUE(run.readAllStandardOutput().contains("Stopped"));
    }
}

} // namespace
