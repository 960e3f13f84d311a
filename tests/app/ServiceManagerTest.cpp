#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/SignalProcess.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// plinvard --headless under a service manager, with the real ends it meets there: a
// datagram socket named by NOTIFY_SOCKET that receives sd_notify's messages, and a
// standard output that JOURNAL_STREAM names as the journal's stream.
namespace {

// The service manager's end of NOTIFY_SOCKET.
class NotifySocket {
public:
    explicit NotifySocket(const TempFolder& folder) : path_(folder.file("notify")) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() { ::close(fd_); }
    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }

    // The messages received until one contains text (or timeoutMs pass), in order.
    std::vector<std::string> until(const std::string& text, int timeoutMs = 20000) {
        std::vector<std::string> messages;
        bool found = false;
        WaitUntil(
            [&] {
                pollfd ready{fd_, POLLIN, 0};
                while (!found && ::poll(&ready, 1, 0) == 1) {
                    char buffer[4096];
                    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        messages.emplace_back(buffer, static_cast<std::size_t>(n));
                        found = messages.back().find(text) != std::string::npos;
                    }
                }
                return found;
            },
            timeoutMs);
        return messages;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

// Runs the program given after it with standard error joined to standard output, and
// JOURNAL_STREAM naming that stream's device and inode, as systemd does for a service.
const char* const JournalWrapper =
    "exec 2>&1; export JOURNAL_STREAM=$(stat -L -c %d:%i /proc/$$/fd/1); exec \"$0\" \"$@\"";

std::string Ini(int port, const std::string& table) {
    return "[Programa]\r\nLinguagem=10\r\nPorta=" + std::to_string(port) +
           "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + table + "\r\n";
}

void StartHeadless(QProcess& run, const std::string& folder, const std::string& notify) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(notify));
    env.remove(QStringLiteral("JOURNAL_STREAM"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(PLINVARD_EXE),
              {"--headless", "--no-timestamps", "--folder", QString::fromStdString(folder)});
}

std::string Joined(const std::vector<std::string>& messages) {
    std::string all;
    for (const std::string& message : messages) {
        all += "[" + message + "]";
    }
    return all;
}

// READY=1 comes with the port and the table's size; a reload says RELOADING=1 and then
// READY=1 with the new state; a stop says STOPPING=1.
TEST(ServiceManager, ReadyWithTheStateOnceListeningAndAroundAReload) {
    TempFolder folder;
    NotifySocket notify(folder);
    ASSERT_TRUE(notify.bound());
    folder.write("t.txt", "1;A;1;\r\n2;B;2;\r\n3;C;3;");
    folder.write("Configuracao.ini", Ini(FreePort(), folder.file("t.txt")));
    QProcess run;
    StartHeadless(run, folder.path(), notify.path());

    std::vector<std::string> got = notify.until("READY=1");
    ASSERT_FALSE(got.empty()) << run.readAllStandardError().toStdString();
    const QRegularExpression ready(
        QStringLiteral("^READY=1\nSTATUS=Listening on port (\\d+), 32 terminals, table %1 "
                       "\\(3 lines\\)$")
            .arg(QRegularExpression::escape(QString::fromStdString(folder.file("t.txt")))));
    const auto match = ready.match(QString::fromStdString(got.back()));
    ASSERT_TRUE(match.hasMatch()) << got.back();
    LoopbackClient terminal(QStringLiteral("127.0.0.1"), match.captured(1).toUShort());
    EXPECT_TRUE(terminal.waitFor(29)) << "the port named in the status is the one listening";

    folder.write("t.txt", "1;A;1;\r\n");
    SignalProcess(run, SIGHUP);
    got = notify.until("READY=1");
    ASSERT_EQ(got.size(), 2u) << Joined(got);
    EXPECT_EQ(got[0], "RELOADING=1");
    EXPECT_NE(got[1].find("table " + folder.file("t.txt") + " (1 line)"), std::string::npos)
        << got[1];

    run.terminate();
    got = notify.until("STOPPING=1");
    EXPECT_EQ(Joined(got), "[STOPPING=1]");
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
}

// A missing table leaves the port closed: the service manager hears that it is ready (it
// has decided) and why nothing listens, in words that say what to do; a reload after the
// table came switches it on.
TEST(ServiceManager, AMissingTableIsReadyButSaysNotListeningAndWhatToDo) {
    TempFolder folder;
    NotifySocket notify(folder);
    ASSERT_TRUE(notify.bound());
    folder.write("Configuracao.ini", Ini(FreePort(), folder.file("t.txt")));
    QProcess run;
    StartHeadless(run, folder.path(), notify.path());

    std::vector<std::string> got = notify.until("READY=1");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "READY=1\nSTATUS=NOT listening: table " + folder.file("t.txt") +
                              " missing: set Tabela in " + folder.path() +
                              "Configuracao.ini, then systemctl reload plinvard");

    folder.write("t.txt", "1;A;1;\r\n");
    SignalProcess(run, SIGHUP);
    got = notify.until("READY=1");
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.back().find("STATUS=Listening on port "), std::string::npos) << got.back();
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(20000));
}

// A table under /home, /root or /run/user is out of the service's sight (ProtectHome): the
// status says so instead of calling it missing only.
TEST(ServiceManager, ATableUnderHomeIsNamedAsHiddenFromTheService) {
    TempFolder folder;
    NotifySocket notify(folder);
    ASSERT_TRUE(notify.bound());
    folder.write("Configuracao.ini", Ini(FreePort(), "/root/no-such-folder-here/produtos.txt"));
    QProcess run;
    StartHeadless(run, folder.path(), notify.path());
    const std::vector<std::string> got = notify.until("READY=1");
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.back().find("the service cannot see /home, /root or /run/user"),
              std::string::npos)
        << got.back();
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(20000));
}

// A port that another program holds: no READY=1, a status that says why, and the exit code
// of a busy port (not the one of a usage error).
TEST(ServiceManager, ABusyPortIsNeverReadyAndExitsWithItsOwnCode) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    TempFolder folder;
    NotifySocket notify(folder);
    ASSERT_TRUE(notify.bound());
    folder.write("t.txt", "1;A;1;\r\n");
    folder.write("Configuracao.ini", Ini(occupant.serverPort(), folder.file("t.txt")));
    QProcess run;
    StartHeadless(run, folder.path(), notify.path());
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 75);
    const std::vector<std::string> got = notify.until("STATUS=", 2000);
    ASSERT_EQ(got.size(), 1u) << Joined(got);
    EXPECT_EQ(got[0].rfind("STATUS=NOT listening: cannot listen on port " +
                               std::to_string(occupant.serverPort()) + ": ",
                           0),
              0u)
        << got[0];
}

// Where standard output is the journal's stream, each line starts with its syslog
// priority ("<3>" error ... "<6>" information), so `journalctl -p warning` finds the
// problems; standard error, the same stream under systemd, too.
TEST(Journal, EachLineCarriesItsPriority) {
    TempFolder folder;
    folder.write("Configuracao.ini", Ini(FreePort(), folder.file("t.txt")));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NOTIFY_SOCKET"));
    run.setProcessEnvironment(env);
    // JOURNAL_STREAM names the device and inode of the stream that standard output is.
    run.start(QStringLiteral("/bin/sh"),
              {"-c", JournalWrapper, QStringLiteral(PLINVARD_EXE), "--headless", "--folder",
               QString::fromStdString(folder.path())});
    QByteArray out;
    const auto waitFor = [&](const char* text) {
        return WaitUntil([&] { return (out += run.readAllStandardOutput()).contains(text); },
                         20000);
    };
    ASSERT_TRUE(waitFor("NOT listening")) << out.toStdString();
    folder.write("t.txt", "1;A;1;\r\n");
    SignalProcess(run, SIGHUP);
    ASSERT_TRUE(waitFor("Listening for terminals")) << out.toStdString();
    const QRegularExpression port(QStringLiteral("Listening for terminals on port (\\d+)"));
    {
        LoopbackClient terminal(QStringLiteral("127.0.0.1"),
                                port.match(QString::fromUtf8(out)).captured(1).toUShort());
        ASSERT_TRUE(terminal.waitFor(29));
        ASSERT_TRUE(waitFor("00 - 127.0.0.1"));
    }
    ASSERT_TRUE(waitFor("Disconnected: "));
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(20000));
    out += run.readAllStandardOutput();

    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    const auto priorityOf = [&](const QString& text) {
        for (const QString& line : lines) {
            if (line.contains(text)) {
                return line.left(3);
            }
        }
        return QStringLiteral("none");
    };
    EXPECT_EQ(priorityOf("Program folder: "), "<6>");
    EXPECT_EQ(priorityOf("Unconfigured system"), "<4>");
    EXPECT_EQ(priorityOf("NOT listening: table "), "<3>");
    EXPECT_EQ(priorityOf("Reloaded Configuracao.ini"), "<5>");
    EXPECT_EQ(priorityOf("Listening on port "), "<6>");
    EXPECT_EQ(priorityOf("Listening for terminals on port "), "<5>");
    EXPECT_EQ(priorityOf("00 - 127.0.0.1"), "<6>");
    EXPECT_EQ(priorityOf("Disconnected: 127.0.0.1"), "<6>");
    EXPECT_EQ(priorityOf("Stopped"), "<5>");
    for (const QString& line : lines) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[3-6]>[^<]")).match(line).hasMatch())
            << "no time stamp, one prefix: " << line.toStdString();
    }

    // An error that ends the program, written to standard error, carries its priority too.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    folder.write("Configuracao.ini", Ini(occupant.serverPort(), folder.file("t.txt")));
    run.start(QStringLiteral("/bin/sh"),
              {"-c", JournalWrapper, QStringLiteral(PLINVARD_EXE), "--headless", "--folder",
               QString::fromStdString(folder.path())});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_TRUE(run.readAllStandardOutput().contains("<3>plinvard: cannot listen on port " +
                                                     QByteArray::number(occupant.serverPort())));
}

// Configuracao.ini holds the table's path in Windows-1252; the file system and a UTF-8
// terminal see it in UTF-8. Every line shows it converted once.
TEST(Journal, AnAccentedTablePathIsShownConvertedOnce) {
    TempFolder parent;
    const std::string folder = parent.file("espa\xc3\xa7o/");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Configuracao.ini", std::ios::binary)
        << Ini(FreePort(), parent.file("espa\xe7o/t.txt"));
    QProcess run;
    run.start(QStringLiteral(PLINVARD_EXE),
              {"--headless", "--no-timestamps", "--folder", QString::fromStdString(folder)});
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] { return (out += run.readAllStandardOutput()).contains("NOT listening"); }, 20000))
        << out.toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(20000));
    out += run.readAllStandardOutput();
    const QByteArray path = QByteArray::fromStdString(folder + "t.txt");
    EXPECT_GE(out.count(path), 2) << "the table's problem and the status: " << out.toStdString();
    EXPECT_FALSE(out.contains("espa\xc3\x83")) << "converted twice: " << out.toStdString();
}

} // namespace
