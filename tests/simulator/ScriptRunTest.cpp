/*
 * Runs the terminal simulator as a child process and judges it by exit code, output and saved
 * pictures. AgainstServer puts it in front of the real server, while FakeServer lives in the test
 * process and lets a test choose when pictures and answers are sent. ASCII output and PNG files
 * are both turned back into DisplayDots, so they can be compared with the expected screen dot by
 * dot. The command line tests at the end need no server.
 */
#include "BitmapDecoder.h"
#include "Fixtures.h"
#include "support/ExpectedScreens.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/SignalProcess.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {

// The two streams are kept apart because several tests require that a failed run leaves standard
// output empty.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs plinvard-terminal, keeping this process's event loop going for its fake servers.
Outcome Simulator(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SIMULATOR_EXE), arguments);
    // EXPECT and not ASSERT, since ASSERT can be used only in functions that return void. After a
    // failed start the function still goes on to return an outcome.
    EXPECT_TRUE(process.waitForStarted(20000));
    // QProcess::waitForFinished would block this thread, and a FakeServer living on it could then
    // neither accept the connection nor answer.
    EXPECT_TRUE(WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

DisplayDots DotsFromAscii(const QByteArray& text) {
    DisplayDots dots;
    const QList<QByteArray> rows = text.split('\n');
    // Output that ends in a newline splits into one extra empty row, 65 parts for 64 rows, so more
    // rows than the height are accepted.
    EXPECT_GE(rows.size(), DisplayDots::Height);
    // The loops also stop at the end of short output, because the EXPECT checks do not leave the
    // function.
    for (int y = 0; y < DisplayDots::Height && y < rows.size(); ++y) {
        EXPECT_EQ(rows[y].size(), DisplayDots::Width) << "row " << y;
        for (int x = 0; x < DisplayDots::Width && x < rows[y].size(); ++x) {
            dots.set(x, y, rows[y][x] == '#');
        }
    }
    return dots;
}

// Reads each dot at the middle of its square: dark or light.
DisplayDots DotsFromPicture(const QImage& picture, int scale) {
    DisplayDots dots;
    for (int y = 0; y < DisplayDots::Height; ++y) {
        for (int x = 0; x < DisplayDots::Width; ++x) {
            // With scale 4, dot (1, 0) covers x from 4 to 7 and y from 0 to 3, and is read at (6,
            // 2). Staying off the edges keeps a neighbouring dot from being read.
            const QColor c = picture.pixelColor(x * scale + scale / 2, y * scale + scale / 2);
            dots.set(x, y, c.lightness() < 128);
        }
    }
    return dots;
}

DisplayDots Decoded(const std::string& command) {
    const auto dots = bitmap::DecodeCommand(QByteArrayView(command.data(), command.size()));
    EXPECT_TRUE(dots.has_value());
    // A command that fails to decode has already failed the test, and the default dots merely let
    // the caller carry on.
    return dots.value_or(DisplayDots());
}

// The real server, headless, in a program folder of its own with a two-product table.
class AgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The port is chosen before the start because the server reads it from the settings file
        // written below.
        port_ = static_cast<quint16>(FreePort());
        // The executable is copied so that it runs from the temporary folder, beside the settings
        // and the table written next.
        std::filesystem::copy_file(PLINVARD_EXE, folder_.file("plinvard"));
        // The fields are code, description, price and offer. The price has no decimal mark: 1990
        // appears on the screen as 19,90.
        folder_.write("produtos.txt",
                      "7891;ARROZ TIPO 1 5KG;1990;OFERTA\r\n7892;FEIJAO CARIOCA;799;\r\n");
        folder_.write("Configuracao.ini", "[Programa]\r\nPorta=" + std::to_string(port_) +
                                              "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" +
                                              folder_.file("produtos.txt") + "\r\n");
        server_.start(QString::fromStdString(folder_.file("plinvard")), {"--headless"});
        // A fatal failure in SetUp keeps the test body from running, so no test talks to a server
        // that did not start.
        ASSERT_TRUE(server_.waitForStarted(20000));
        // The program folder comes first; a later line says the server listens.
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Output arrives in pieces, and the awaited line may be split between two reads,
                // so the search runs over all that was collected.
                log_ += server_.readAll();
                return log_.contains("Listening for terminals on port");
            },
            20000))
            << log_.toStdString();
    }
    void TearDown() override {
        // The server is asked to end and is waited for here, before the members are destroyed and
        // the folder goes away.
        SignalProcess(server_, SIGTERM);
        server_.waitForFinished(20000);
    }
    QStringList Args(const QStringList& more) const {
        return QStringList{"--host", "127.0.0.1", "--port", QString::number(port_)} + more;
    }
    DisplayDots Expected(int screen, const std::string& fields) const {
        return Decoded(ExpectedBitmap(folder_.path(), screen, fields));
    }
    QByteArray Log() {
        // Reading takes the output out of the process, so it is appended to what SetUp already
        // gathered.
        log_ += server_.readAll();
        return log_;
    }

    // Declared before server_ and therefore destroyed after it: the folder has to outlive the
    // process that runs from it.
    TempFolder folder_;
    quint16 port_ = 0;
    QProcess server_;
    QByteArray log_;
};

TEST_F(AgainstServer, FoundNotFoundAndStandbyScreensAreTheServersPictures) {
    const std::string png = folder_.file("found.png");
    // A loopback address of its own marks this terminal, so that finding it in the server's log
    // proves that --from was used.
    const Outcome found = Simulator(
        Args({"--from", "127.0.0.7", "--send", "7891", "--png", QString::fromStdString(png)}));
    ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
    const QImage picture(QString::fromStdString(png));
    ASSERT_EQ(picture.size(), QSize(512, 256)) << "4 pixels a dot by default";
    const DisplayDots foundDots = DotsFromPicture(picture, 4);
    // The description ARROZ TIPO 1 5KG is spread over two fields, 00 and 01, and the price follows
    // its currency sign in field 03.
    EXPECT_EQ(foundDots, Expected(1, "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];"));
    EXPECT_TRUE(WaitUntil([&] { return Log().contains("127.0.0.7"); }))
        << "the server saw the terminal's chosen address";

    const Outcome notFound = Simulator(Args({"--send", "4242", "--ascii"}));
    ASSERT_EQ(notFound.exitCode, 0) << notFound.err.toStdString();
    // The expected message is loaded from the server's own folder rather than written out here, so
    // the test holds for whatever text screen 0 is set to.
    ScreenSet set;
    set.LoadScreenSet(folder_.path(), settings::LoadSettings(folder_.path()));
    const DisplayDots notFoundDots = DotsFromAscii(notFound.out);
    EXPECT_EQ(notFoundDots, Expected(0, set.entry(0).MSG));

    // Without --send the simulator prints the standby screen. No expected picture is built for it:
    // it must have some dark dots and differ from both answers.
    const Outcome standby = Simulator(Args({"--from", "127.0.0.8", "--ascii"}));
    ASSERT_EQ(standby.exitCode, 0) << standby.err.toStdString();
    const DisplayDots standbyDots = DotsFromAscii(standby.out);
    EXPECT_GT(standbyDots.darkCount(), 0);
    EXPECT_NE(standbyDots, foundDots);
    EXPECT_NE(standbyDots, notFoundDots);
    EXPECT_NE(foundDots, notFoundDots);
}

TEST_F(AgainstServer, ScaleSetsTheSizeOfADot) {
    const std::string png = folder_.file("scaled.png");
    const Outcome run =
        Simulator(Args({"--send", "7891", "--scale", "2", "--png", QString::fromStdString(png)}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage picture(QString::fromStdString(png));
    // 128 x 64 dots at 2 pixels each give 256 x 128.
    ASSERT_EQ(picture.size(), QSize(256, 128));
    EXPECT_EQ(DotsFromPicture(picture, 2),
              Expected(1, "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];"));
}

// A stand-in server whose timing the test sets: it greets, sends its standby picture after
// standbyMs (never when negative) and again every repeatMs (when above 0), as a rotation of
// one standby screen does, and answers a code with answer (nothing when it is empty).
class FakeServer {
public:
    FakeServer(int standbyMs, QByteArray answer, int repeatMs = 0)
        : standbyMs_(standbyMs), repeatMs_(repeatMs), answer_(std::move(answer)) {
        // Port 0 takes any free port, which port() then passes on to the simulator's arguments.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }
    quint16 port() const { return server_.serverPort(); }
    // Whether a key arrived before the standby picture went out.
    bool keyBeforeStandby() const { return keyBeforeStandby_; }
    const QByteArray& keys() const { return keys_; }

private:
    void accept() {
        QTcpSocket* socket = server_.nextPendingConnection();
        // The greeting clears the screen and writes text. It is no picture, so a simulator that
        // waits for the first picture has to look past it.
        socket->write("\x1b[H\x1b[J");
        socket->write("\x1b[1m\r\n\r\n     AGUARDE...");
        // The socket is also the context object, so the handler goes away together with the socket
        // it captures.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray bytes = socket->readAll();
            // With a negative standbyMs the standby is not sent, and the first key then sets this
            // flag, so it means something only in cases that have a standby.
            keyBeforeStandby_ = keyBeforeStandby_ || !standbySent_;
            keys_ += bytes;
            // The keys are collected because a code can arrive in several reads; the carriage
            // return marks its end. Two codes in one read would get a single answer, so the client
            // has to wait for each answer before sending the next code.
            if (keys_.endsWith('\r') && !answer_.isEmpty()) {
                socket->write(answer_);
            }
        });
        if (standbyMs_ >= 0) {
            // Tying the timer to the socket cancels the picture if the socket is destroyed first.
            QTimer::singleShot(standbyMs_, socket, [this, socket] {
                standbySent_ = true;
                socket->write(fixtures::Command(fixtures::Checkerboard()));
                if (repeatMs_ > 0) {
                    // The socket owns the rotation timer, so the repeats end when it is destroyed.
                    auto* rotation = new QTimer(socket);
                    QObject::connect(rotation, &QTimer::timeout, socket, [socket] {
                        socket->write(fixtures::Command(fixtures::Checkerboard()));
                    });
                    rotation->start(repeatMs_);
                }
            });
        }
    }

    QTcpServer server_;
    int standbyMs_;
    int repeatMs_;
    QByteArray answer_;
    // This state belongs to the server and not to a connection. A second run against the same
    // FakeServer adds to keys_ and finds standbySent_ already true.
    bool standbySent_ = false;
    bool keyBeforeStandby_ = false;
    QByteArray keys_;
};

QStringList FakeArgs(const FakeServer& server, const QStringList& more) {
    return QStringList{"--port", QString::number(server.port())} + more;
}

TEST(AgainstFakeServer, SendsTheCodeAfterTheFirstScreenAndTakesTheNextOne) {
    struct Case {
        const char* name;
        int standbyMs;
    };
    const QByteArray answer = fixtures::Command(fixtures::TextScreen());
    const DisplayDots expected = fixtures::ExpectedDots(fixtures::TextScreen(), screens::White);
    // In the first case the code must wait for the late picture. In the second no picture comes,
    // and the simulator has to send the code all the same.
    for (const Case c : {Case{"standby after 400 ms", 400}, Case{"no standby at all", -1}}) {
        FakeServer server(c.standbyMs, answer);
        const Outcome run = Simulator(FakeArgs(server, {"--send", "123", "--ascii"}));
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(server.keys(), "123\r") << c.name;
        // The flag is checked only where a standby was due, since without one the first key sets
        // it.
        if (c.standbyMs >= 0) {
            EXPECT_FALSE(server.keyBeforeStandby()) << c.name;
        }
        EXPECT_EQ(DotsFromAscii(run.out), expected) << c.name;
    }
}

TEST(AgainstFakeServer, PrintsATextAnswerAndSaysSoWhenAPictureWasAskedFor) {
    FakeServer server(100, "\x1b[H\x1b[J\r\nPesquisa externa\r\nOff line");
    const Outcome printed = Simulator(FakeArgs(server, {"--send", "7891"}));
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    // The escape sequences are gone, each CR LF has become a plain newline, and one is added after
    // the last line.
    EXPECT_EQ(printed.out, "\nPesquisa externa\nOff line\n");

    // The folder for the picture does not exist, yet the error must speak of the text answer and
    // not of the file. The text itself is still printed.
    const Outcome run =
        Simulator(FakeArgs(server, {"--send", "7891", "--png", "/nonexistent/x.png"}));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out, "\nPesquisa externa\nOff line\n");
    EXPECT_TRUE(run.err.contains("the answer is text, not a picture")) << run.err.toStdString();
}

// A search that never answers leaves the terminal in its standby rotation: a standby screen
// after the code is no answer, and the run fails at its time limit.
TEST(AgainstFakeServer, TheStandbyRotationIsNoAnswer) {
    // The standby goes out after 200 ms and again every 400 ms, so within the limit of 2 seconds
    // several copies reach the terminal after the code.
    FakeServer server(200, QByteArray(), 400);
    const Outcome run = Simulator(FakeArgs(server, {"--send", "1", "--ascii", "--timeout", "2"}));
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << "no standby picture passed off as the answer";
    EXPECT_TRUE(run.err.contains("no answer from 127.0.0.1:")) << run.err.toStdString();
    EXPECT_EQ(server.keys(), "1\r");
}

// Several codes go out one after the other on one connection; each answer is printed with
// its time, and --png names a file per code.
TEST(AgainstFakeServer, SeveralCodesOnOneConnection) {
    const QByteArray answer = fixtures::Command(fixtures::TextScreen());
    // The rotation runs on between the codes, so standby pictures mix with the answers. All four
    // codes get the same picture, so an answer equal to the previous one must still count.
    FakeServer server(100, answer, 300);
    TempFolder folder;
    // The list mixes both line endings and has a blank line, which must not be sent as an empty
    // code.
    folder.write("codes.txt", "333\r\n\r\n444\n");
    const QString png = QString::fromStdString(folder.file("answer.png"));
    const Outcome run = Simulator(
        FakeArgs(server, {"--send", "111", "--send", "222", "--codes",
                          QString::fromStdString(folder.file("codes.txt")), "--png", png}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Codes given with --send go first, in their order, and those from the file follow.
    EXPECT_EQ(server.keys(), "111\r222\r333\r444\r");
    const DisplayDots expected = fixtures::ExpectedDots(fixtures::TextScreen(), screens::White);
    for (const char* code : {"111", "222", "333", "444"}) {
        EXPECT_TRUE(run.out.contains(QByteArray("== ") + code + " (")) << code;
        // The code is put before the extension: answer.png becomes answer-111.png.
        const QImage picture(
            QString::fromStdString(folder.file(std::string("answer-") + code + ".png")));
        ASSERT_FALSE(picture.isNull()) << code;
        EXPECT_EQ(DotsFromPicture(picture, 4), expected) << code;
    }
}

TEST(AgainstFakeServer, FailsClearlyWithoutAnAnswerOrAServer) {
    // This server sends its greeting and then neither a standby nor an answer.
    FakeServer silent(-1, QByteArray());
    const Outcome late =
        Simulator(FakeArgs(silent, {"--send", "1", "--ascii", "--timeout", "0.5"}));
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_TRUE(late.err.contains("no answer from 127.0.0.1:")) << late.err.toStdString();
    EXPECT_TRUE(late.out.isEmpty());

    // The port was found free and nothing here listens on it, so the connection is refused.
    const quint16 closed = FreePort();
    const Outcome refused = Simulator({"--port", QString::number(closed), "--send", "1"});
    EXPECT_EQ(refused.exitCode, 1) << "no answer, as for a silent server";
    EXPECT_TRUE(refused.err.contains("cannot connect to 127.0.0.1:" + QByteArray::number(closed)))
        << refused.err.toStdString();

    const Outcome badScale = Simulator({"--send", "1", "--scale", "0"});
    // A bad option value gives 2, apart from the 1 of a run that got no answer.
    EXPECT_EQ(badScale.exitCode, 2);
    EXPECT_TRUE(badScale.err.contains("--scale")) << badScale.err.toStdString();
}

TEST(CommandLine, HelpNamesTheOptions) {
    const Outcome help = Simulator({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--host", "--port", "--from", "--send", "--codes", "--png",
                               "--ascii", "--scale", "--timeout"}) {
        EXPECT_TRUE(help.out.contains(option)) << option;
    }
}

// The same voice as plinvard's: --version, usage errors with 2, and no display with a
// message and 69 instead of Qt's abort.
TEST(CommandLine, VersionUsageErrorAndNoDisplay) {
    const Outcome version = Simulator({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // PLINVARD_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "plinvard-terminal " PLINVARD_VERSION "\n");

    const Outcome unknown = Simulator({"--bogus"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("bogus")) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.out.isEmpty());

    const Outcome help = Simulator({"--help", "--bogus-after-help"});
    EXPECT_EQ(help.exitCode, 2) << "an unknown option is an error even beside --help";
    EXPECT_TRUE(Simulator({"--help"}).out.contains("Exit codes:"));

    // The empty entry leaves the display variables unset, while :987 names a display that is not
    // expected to exist. Both must end in the same message.
    for (const char* display : {"", ":987"}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The platform variable goes too: a test environment that sets it to offscreen would let
        // Qt start without a display.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        if (*display != '\0') {
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        }
        process.setProcessEnvironment(env);
        // Run without options, the simulator wants a window and therefore a display. No fake
        // server is involved, so the blocking wait below is fine.
        process.start(QStringLiteral(SIMULATOR_EXE), QStringList{});
        ASSERT_TRUE(process.waitForFinished(30000));
        // Checked ahead of the exit code, which has no meaning after a crash.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(process.exitCode(), 69) << display;
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(err.startsWith("plinvard-terminal: no display found")) << err.toStdString();
        EXPECT_TRUE(err.contains("--send CODE --ascii")) << err.toStdString();
    }
}

} // namespace
