#include "support/ExpectedScreens.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>

namespace fs = std::filesystem;

namespace {

constexpr int Greeting = 29;

std::string standbyFile(const std::string& text) {
    return "[Arquivo Base]\r\nMSG=[00," + text + "];\r\n[Texto0]\r\nX=5\r\nY=5\r\nSize=12\r\n";
}

std::string ini(const TempFolder& folder, int consulta) {
    return "[Programa]\r\nLinguagem=10\r\nPorta=0\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" +
           folder.file("t.txt") + "\r\n[Mensagem]\r\nConsulta=" + std::to_string(consulta) +
           "\r\nStandby=60\r\n";
}

// plinvard --headless --folder DIR, run from the build folder; the port it listens on is
// read from its first lines (Porta=0 takes a free one).
struct Headless {
    QProcess run;
    QByteArray out;
    quint16 port = 0;

    explicit Headless(const std::string& folder) {
        run.start(QStringLiteral(PLINVARD_EXE),
                  {"--headless", "--no-timestamps", "--folder", QString::fromStdString(folder)});
        const QRegularExpression listening(
            QStringLiteral("^Listening for terminals on port (\\d+)$"),
            QRegularExpression::MultilineOption);
        waitForLine(listening);
        const auto match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            port = static_cast<quint16>(match.captured(1).toUInt());
        }
    }
    ~Headless() {
        if (run.state() != QProcess::NotRunning) {
            run.terminate();
            run.waitForFinished(20000);
        }
    }
    bool waitForLine(const QRegularExpression& line) {
        return WaitUntil(
            [&] {
                out += run.readAllStandardOutput();
                return line.match(QString::fromUtf8(out)).hasMatch();
            },
            20000);
    }
};

TEST(HeadlessService, FolderHoldsEveryFileAndTheExecutablesFolderIsNotWritten) {
    // The executable runs from a folder of its own, so that any file written beside it shows.
    TempFolder exeFolder;
    const std::string exe = exeFolder.file("plinvard");
    fs::copy_file(PLINVARD_EXE, exe);
    TempFolder parent;
    const std::string folder = parent.file("state/plinvard/");
    fs::create_directories(folder);
    parent.write("state/plinvard/Configuracao.ini",
                 "[Programa]\r\nPorta=0\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");

    QProcess run;
    run.start(QString::fromStdString(exe),
              {"--headless", QStringLiteral("--folder=") + QString::fromStdString(folder)});
    ASSERT_TRUE(run.waitForStarted(20000));
    QByteArray out;
    while (!out.contains("Listening") && run.waitForReadyRead(20000)) {
        out += run.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    std::set<std::string> beside;
    for (const auto& entry : fs::recursive_directory_iterator(exeFolder.path())) {
        beside.insert(entry.path().filename().string());
    }
    EXPECT_EQ(beside, std::set<std::string>{"plinvard"});
    for (const char* file :
         {"Language/Portugues.ini", "Language/English.ini", "Language/Espanol.ini",
          "Telas/Localizado.cfg", "Telas/Nao_Localizado.cfg"}) {
        EXPECT_TRUE(fs::is_regular_file(folder + file)) << file;
    }

    // --lookup reads the Configuracao.ini of the chosen folder as well.
    parent.write("state/plinvard/t.txt", "7891;ARROZ;1990;OFERTA\r\n");
    parent.write("state/plinvard/Configuracao.ini",
                 "[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + folder + "t.txt\r\n");
    run.start(QString::fromStdString(exe),
              {"--folder", QString::fromStdString(folder), "--lookup", "7891"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "7891;ARROZ;1990;OFERTA;\n");
}

TEST(HeadlessService, SighupAppliesAnEditedStandbyScreenAndConsultaToAConnectedTerminal) {
    TempFolder folder;
    folder.write("t.txt", "7891;ARROZ;1990;OFERTA\r\n");
    folder.write("Configuracao.ini", ini(folder, 30));
    folder.write("Telas/Tela_Grafica_2.cfg", standbyFile("ANTES"));
    Headless service(folder.path());
    ASSERT_NE(service.port, 0) << service.out.toStdString();

    // Standby=60: after its first standby screen a terminal gets the next only a minute later,
    // so every standby screen below comes from the refresh or from the end of Consulta.
    const std::string before = ExpectedBitmap(folder.path(), 2, "[00,ANTES];");
    LoopbackClient terminal(QStringLiteral("127.0.0.2"), service.port);
    ASSERT_TRUE(terminal.connected());
    ASSERT_EQ(terminal.take(Greeting).size(), std::size_t(Greeting));
    ASSERT_TRUE(WaitUntil([&] { return terminal.received().contains(before.c_str()); }, 10000));
    terminal.send("7891\r");
    Pump(1500);
    terminal.clear();

    folder.write("Telas/Tela_Grafica_2.cfg", standbyFile("DEPOIS"));
    folder.write("Configuracao.ini", ini(folder, 1));
    const QByteArray after =
        QByteArray::fromStdString(ExpectedBitmap(folder.path(), 2, "[00,DEPOIS];"));
    ASSERT_NE(after.toStdString(), before);
    ::kill(static_cast<pid_t>(service.run.processId()), SIGHUP);
    ASSERT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("Reloaded"))));
    EXPECT_TRUE(WaitUntil([&] { return terminal.received().contains(after); }, 10000))
        << "the refresh shows the edited first standby screen";

    // With the old Consulta of 30 s no standby screen would follow the answer within 10 s.
    terminal.clear();
    terminal.send("7891\r");
    EXPECT_TRUE(WaitUntil([&] { return terminal.received().contains(after); }, 10000));
    EXPECT_GT(terminal.received().indexOf(after), 0) << "the answer comes first";
    EXPECT_TRUE(terminal.connected()) << "the terminal was never dropped";
    EXPECT_EQ(service.run.state(), QProcess::Running);
}

TEST(HeadlessService, SighupSwitchesOnAServiceThatStartedWithoutItsTable) {
    TempFolder folder;
    folder.write("Configuracao.ini", ini(folder, 5));
    QProcess run;
    run.start(QStringLiteral(PLINVARD_EXE),
              {"--headless", "--no-timestamps", "--folder", QString::fromStdString(folder.path())});
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] { return (out += run.readAllStandardOutput()).contains("Unconfigured"); }, 20000))
        << out.toStdString();
    EXPECT_FALSE(out.contains("Listening"));
    folder.write("t.txt", "7891;ARROZ;1990;OFERTA\r\n");
    ::kill(static_cast<pid_t>(run.processId()), SIGHUP);
    EXPECT_TRUE(WaitUntil(
        [&] { return (out += run.readAllStandardOutput()).contains("Listening"); }, 20000))
        << out.toStdString();
    EXPECT_FALSE(
        QRegularExpression(QStringLiteral("^\\d{4}-")).match(QString::fromUtf8(out)).hasMatch())
        << "--no-timestamps: " << out.toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
}

} // namespace
