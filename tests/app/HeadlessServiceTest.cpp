#include "support/ExpectedScreens.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/SignalProcess.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>

namespace fs = std::filesystem;

namespace {

constexpr int Greeting = 29;

std::string standbyFile(const std::string& text) {
    return "[Arquivo Base]\r\nMSG=[00," + text + "];\r\n[Texto0]\r\nX=5\r\nY=5\r\nSize=12\r\n";
}

std::string ini(const TempFolder& folder, int consulta) {
    return "[Programa]\r\nLinguagem=10\r\nPorta=" + FreePortText() +
           "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + folder.file("t.txt") +
           "\r\n[Mensagem]\r\nConsulta=" + std::to_string(consulta) +
           "\r\nStandby=60\r\n[Console]\r\nAtivo=0\r\n";
}

// plinvard --headless --folder DIR, run from the build folder; the port it listens on is
// read from its first lines.
struct Headless {
    QProcess run;
    QByteArray out;
    quint16 port = 0;

    // childSetup runs in the child before plinvard starts (a lower descriptor limit, say).
    explicit Headless(const std::string& folder, const std::function<void()>& childSetup = {}) {
        if (childSetup) {
            run.setChildProcessModifier(childSetup);
        }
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
    // The lines printed after the "Listening" line, as far as they have come.
    QStringList linesAfterListening() {
        out += run.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        while (!lines.isEmpty() &&
               !lines.takeFirst().startsWith(QStringLiteral("Listening for terminals"))) {
        }
        return lines;
    }
    int descriptors() const {
        const auto fds = fs::directory_iterator("/proc/" + std::to_string(run.processId()) + "/fd");
        return static_cast<int>(std::distance(begin(fds), end(fds)));
    }
    // Seconds of processor time used so far.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(run.processId()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) { // utime, stime
                ticks += std::stol(field);
            }
        }
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
};

QString loopback(int third, int fourth) {
    return QStringLiteral("127.0.%1.%2").arg(third).arg(fourth);
}

TEST(HeadlessService, FolderHoldsEveryFileAndTheExecutablesFolderIsNotWritten) {
    // The executable runs from a folder of its own, so that any file written beside it shows.
    TempFolder exeFolder;
    const std::string exe = exeFolder.file("plinvard");
    fs::copy_file(PLINVARD_EXE, exe);
    TempFolder parent;
    const std::string folder = parent.file("state/plinvard/");
    fs::create_directories(folder);
    parent.write("state/plinvard/Configuracao.ini",
                 "[Programa]\r\nPorta=" + FreePortText() +
                     "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n[Console]\r\nAtivo=0\r\n");

    QProcess run;
    run.start(QString::fromStdString(exe),
              {"--headless", QStringLiteral("--folder=") + QString::fromStdString(folder)});
    ASSERT_TRUE(run.waitForStarted(20000));
    QByteArray out;
    while (!out.contains("Listening") && run.waitForReadyRead(20000)) {
        out += run.readAllStandardOutput();
    }
    SignalProcess(run, SIGTERM);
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
    SignalProcess(service.run, SIGHUP);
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
    SignalProcess(run, SIGHUP);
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

// Every accept, refusal and disconnect is one line of standard output; the window's log,
// rebuilt whole at each disconnect, is not printed again each time.
TEST(HeadlessService, PrintsOneLinePerConnectionEvent) {
    TempFolder folder;
    folder.write("t.txt", "7891;ARROZ;1990;OFERTA\r\n");
    folder.write("Configuracao.ini", ini(folder, 5));
    Headless service(folder.path());
    ASSERT_NE(service.port, 0) << service.out.toStdString();

    std::vector<std::unique_ptr<LoopbackClient>> peers;
    QStringList expected;
    std::set<QString> gone;
    for (int n = 2; n <= 33; ++n) {
        peers.push_back(std::make_unique<LoopbackClient>(loopback(0, n), service.port));
        ASSERT_TRUE(peers.back()->waitFor(Greeting));
        expected
            << QStringLiteral("%1 - %2").arg(n - 2, 2, 10, QLatin1Char('0')).arg(loopback(0, n));
        gone.insert(QStringLiteral("Disconnected: ") + loopback(0, n));
    }
    constexpr int Refused = 60; // fewer than the refused connections held at most
    for (int n = 1; n <= Refused; ++n) {
        peers.push_back(std::make_unique<LoopbackClient>(loopback(1, n), service.port));
        ASSERT_TRUE(peers.back()->connected());
        // The refusal is the event; a refused connection's end is none.
        expected << QStringLiteral("Socket error: ") + loopback(1, n);
        // In order: the refusal lines name the peers in the order they came.
        ASSERT_TRUE(
            WaitUntil([&] { return service.linesAfterListening().size() == expected.size(); }));
    }
    EXPECT_EQ(service.linesAfterListening(), expected);

    peers.clear(); // all at once
    ASSERT_TRUE(WaitUntil(
        [&] {
            return service.linesAfterListening().size() >= expected.size() + qsizetype(gone.size());
        },
        20000));
    Pump(500);
    const QStringList lines = service.linesAfterListening();
    ASSERT_EQ(lines.size(), expected.size() + qsizetype(gone.size())) << service.out.toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    const QStringList closing = lines.mid(expected.size());
    EXPECT_EQ(std::set<QString>(closing.begin(), closing.end()), gone);
}

// A peer that resets its connection before the server takes it has no address left by
// then: it is neither greeted nor logged as connected, and its end is no event either
// (a "Disconnected: " line naming nobody).
TEST(HeadlessService, APeerGoneBeforeItsAcceptPrintsNothing) {
    TempFolder folder;
    folder.write("t.txt", "7891;ARROZ;1990;OFERTA\r\n");
    folder.write("Configuracao.ini", ini(folder, 5));
    Headless service(folder.path());
    ASSERT_NE(service.port, 0) << service.out.toStdString();

    // Stopped: the kernel completes the handshakes, and nobody accepts.
    ASSERT_TRUE(StopProcess(service.run));
    for (int n = 1; n <= 5; ++n) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl((127u << 24) | (5u << 8) | static_cast<unsigned>(n));
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(service.port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
    }
    SignalProcess(service.run, SIGCONT);

    LoopbackClient terminal(loopback(0, 2), service.port);
    ASSERT_TRUE(terminal.waitFor(Greeting)); // accepted after the five that went
    Pump(500);
    EXPECT_EQ(service.linesAfterListening(), QStringList{QStringLiteral("00 - 127.0.0.2")})
        << service.out.toStdString();
}

// At the process's descriptor limit the server pauses accepting instead of spinning on
// failing accepts, keeps a descriptor with the process so that the product table still
// opens, and takes terminals again once descriptors are free.
TEST(HeadlessService, HoldsAtTheDescriptorLimit) {
    constexpr rlim_t Limit = 48;
    TempFolder folder;
    folder.write("t.txt", "7891;ARROZ;1990;OFERTA\r\n");
    folder.write("Configuracao.ini", ini(folder, 30) + "[Registro]\r\nAtivo=0\r\n");
    Headless service(folder.path(), [] {
        const rlimit low{Limit, Limit};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    ASSERT_NE(service.port, 0) << service.out.toStdString();

    auto terminal = std::make_unique<LoopbackClient>(loopback(0, 2), service.port);
    ASSERT_EQ(terminal->take(Greeting).size(), std::size_t(Greeting));
    ASSERT_TRUE(terminal->waitFor(1053)) << "the first standby screen";
    Pump(300);
    terminal->clear();
    terminal->send("7891\r");
    const std::string found = terminal->take(1053);
    ASSERT_EQ(found.size(), 1053u);
    const int descriptors = service.descriptors();

    // Peers from many addresses, more than the descriptors left: some are accepted, the
    // others wait in the listener's backlog.
    std::vector<std::unique_ptr<LoopbackClient>> peers;
    for (int n = 1; n <= 60; ++n) {
        peers.push_back(std::make_unique<LoopbackClient>(loopback(1, n), service.port));
    }
    ASSERT_TRUE(WaitUntil([&] { return service.descriptors() >= int(Limit) - 1; }))
        << service.descriptors();
    Pump(500);

    const double cpu = service.cpuSeconds();
    Pump(2000);
    EXPECT_LT(service.cpuSeconds() - cpu, 0.25) << "accepting waits instead of spinning";

    terminal->clear();
    terminal->send("7891\r");
    EXPECT_EQ(terminal->take(1053), found) << "the product table still opens at the limit";

    peers.clear();
    EXPECT_TRUE(WaitUntil([&] { return service.descriptors() <= descriptors; }, 20000))
        << service.descriptors() << " descriptors, " << descriptors << " before";
    terminal = std::make_unique<LoopbackClient>(loopback(0, 2), service.port);
    EXPECT_EQ(terminal->take(Greeting, 10000).size(), std::size_t(Greeting))
        << "terminals are accepted again";
    EXPECT_EQ(service.run.state(), QProcess::Running)
        << service.out.toStdString() << service.run.readAllStandardError().toStdString() << " exit "
        << service.run.exitCode() << " status " << int(service.run.exitStatus());
    // The operator reads why terminals were turned away and when it ended: one line at
    // each change, paused and resumed in turn (the peers' leaving may pause it once more),
    // ending accepting.
    const QString paused = QStringLiteral("Terminais: out of file descriptors");
    const QString resumed = QStringLiteral("Terminais: file descriptors free again");
    EXPECT_TRUE(
        WaitUntil([&] { return !service.linesAfterListening().filter(resumed).isEmpty(); }));
    QStringList changes;
    for (const QString& line : service.linesAfterListening()) {
        if (line.startsWith(paused) || line.startsWith(resumed)) {
            changes << (line.startsWith(paused) ? QStringLiteral("paused")
                                                : QStringLiteral("resumed"));
        }
    }
    ASSERT_FALSE(changes.isEmpty()) << service.out.toStdString();
    for (qsizetype i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i], i % 2 == 0 ? QStringLiteral("paused") : QStringLiteral("resumed"))
            << changes.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(changes.size() % 2, 0) << changes.join(QLatin1Char(' ')).toStdString();
}

} // namespace
