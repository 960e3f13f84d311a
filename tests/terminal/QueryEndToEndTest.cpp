/*
 * Runs product queries through a real service and loopback clients: a code ending in a carriage
 * return goes in, and a drawn screen or a failure text comes back. The Query fixture writes
 * settings and table into a temporary folder, and its expected() draws the screen that the
 * received bytes must equal. Service and clients share one thread, so every wait has to let events
 * run. A client's 29-byte greeting must be taken before its first answer is compared.
 */
#include "support/ExpectedScreens.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A whole picture: 25 opening bytes, 1024 of dots and 4 closing ones.
constexpr int Screen = 1053;

std::string tableIni(TempFolder& folder, const std::string& extra = "") {
    // The rows reach the edges of the layout: 00799 must show as 7,99 and 40 as 0,40, a 40-digit
    // price stays as written, and 200 D's offer no blank to break at.
    folder.write("produtos.txt",
                 "7891;ARROZ TIPO 1 5KG;1990;OFERTA\r\n"
                 "7892;FEIJAO CARIOCA TIPO 1;00799;\r\n"
                 "7895;" +
                     std::string(200, 'D') +
                     ";40;\r\n"
                     "7896;PRECO LONGO;1234567890123456789012345678901234567890;\r\n");
    return "[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + folder.file("produtos.txt") +
           "\r\n[Mensagem]\r\nConsulta=2\r\nStandby=3\r\n" + extra;
}

struct Query : ::testing::Test {
    // The callback receives the folder, which the table's path in the settings needs.
    Query()
        : t("", [](TempFolder& f) {
              f.write("Configuracao.ini",
                      "[Programa]\r\nPorta=" + FreePortText() + "\r\n" + tableIni(f));
          }) {}
    std::string expected(int screen, const std::string& fields) {
        return ExpectedBitmap(t.folder.path(), screen, fields);
    }
    TestService t;
};

TEST_F(Query, TerminalTypesCodesAndGetsFoundAndNotFoundScreens) {
    ASSERT_TRUE(t.started);
    ASSERT_TRUE(t.service->server().isListening());
    LoopbackClient terminal(QStringLiteral("127.0.0.40"), t.port());
    ASSERT_EQ(terminal.take(29).size(), 29u);
    // The first standby screen follows within one real tick of the timer.
    ASSERT_TRUE(terminal.waitFor(Screen, 2500));
    const std::string standby = terminal.take(Screen);
    EXPECT_EQ(standby.substr(0, 25), "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024");
    EXPECT_EQ(standby.substr(Screen - 4), "\x1b[4i");
    EXPECT_EQ(t.service->table().StandbyTextIndex, 1) << "the built-in message, phase B";

    terminal.send("7891\r");
    const std::string found = terminal.take(Screen);
    EXPECT_EQ(found, expected(1, "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];"));
    // The only terminal has slot 0, and its count starts at Consulta, here 2.
    EXPECT_EQ(t.service->table().DisplayTimer[0], 2);

    terminal.send("4242\r");
    const std::string notFound = terminal.take(Screen);
    EXPECT_EQ(notFound, expected(0, t.service->screens().entry(0).MSG));
    EXPECT_NE(notFound, found);

    // The answer stays Consulta ticks, then the standby screens come back.
    t.service->tmTrocaMsgTimer();
    // The first tick takes the count from 2 to 1 and the answer must stay; the second brings a
    // standby screen and sets the count to Standby, 3.
    Pump(50);
    EXPECT_TRUE(terminal.received().isEmpty());
    t.service->tmTrocaMsgTimer();
    EXPECT_TRUE(terminal.waitFor(Screen));
    EXPECT_EQ(t.service->table().DisplayTimer[0], 3);
}

TEST_F(Query, LongDescriptionsAndPricesStillGiveOneScreen) {
    LoopbackClient terminal(QStringLiteral("127.0.0.41"), t.port());
    terminal.take(29);
    terminal.send("7895\r");
    // With no blank to break at, the first row stays empty and the second keeps only the start of
    // the word.
    EXPECT_EQ(terminal.take(Screen),
              expected(1, "[00,];[01,DDDDDDDDDDDDDDD];[02,R$];[03,0,40];[04,];"));
    terminal.send("7896\r");
    const std::string longPrice = terminal.take(Screen);
    EXPECT_EQ(
        longPrice,
        expected(
            1,
            "[00,PRECO LONGO];[01,];[02,R$];[03,1234567890123456789012345678901234567890];[04,];"));
}

TEST_F(Query, UnreadableBackgroundShowsTheFailureText) {
    LoopbackClient terminal(QStringLiteral("127.0.0.42"), t.port());
    terminal.take(29);
    t.folder.write("Telas/fundo.bmp", "BM this is not a picture");
    // Changes the loaded screen directly, so no reload is needed. The found screen can then not be
    // drawn, and the answer is plain text: 6 bytes to clear and 18 characters.
    t.service->screensForTest().entry(1).Arquivo = t.folder.file("Telas/fundo.bmp");
    terminal.send("7891\r");
    EXPECT_EQ(terminal.take(6 + 18), "\x1b[H\x1b[JFalha na pesquisa!");
}

TEST_F(Query, TableThatIsNoRegularFileShowsTheTableFailure) {
    LoopbackClient terminal(QStringLiteral("127.0.0.45"), t.port());
    terminal.take(29);
    const std::string table = t.folder.file("produtos.txt");
    std::filesystem::remove(table);
    // Opening a FIFO for reading normally blocks until a writer comes, which would hang this test
    // too, as the service runs on its thread. The failure is still drawn on the found screen,
    // entry 1.
    ASSERT_EQ(::mkfifo(table.c_str(), 0644), 0);
    terminal.send("7891\r");
    EXPECT_EQ(terminal.take(Screen), expected(1, "[00,Falha na];[01,tabela];[04,];"));
}

TEST_F(Query, TerminalThatNeverReadsDoesNotStallTheOthers) {
    LoopbackClient greedy(QStringLiteral("127.0.0.43"), t.port());
    greedy.socket().setReadBufferSize(1);
    // With its reader disconnected and a one-byte buffer, this client stops draining its socket,
    // so the answers back up on the server's side.
    QObject::disconnect(&greedy.socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    LoopbackClient polite(QStringLiteral("127.0.0.44"), t.port());
    polite.take(29);
    std::string codes;
    for (int i = 0; i < 3000; ++i) {
        codes += "7891\r";
    }
    // Five rounds of 3000 codes ask for 15000 screens, close to 16 MB; Pump lets the server read
    // between rounds.
    for (int round = 0; round < 5; ++round) {
        greedy.send(codes);
        Pump(20);
    }
    polite.clear();
    polite.send("7892\r");
    EXPECT_EQ(polite.take(Screen),
              expected(1, "[00,FEIJAO];[01,CARIOCA TIPO 1];[02,R$];[03,7,99];[04,];"));
    const TerminalServer& server = t.service->server();
    int position = 0;
    while (position < server.connectionCount() &&
           server.connection(position)->peerAddress().toString() != "127.0.0.43") {
        ++position;
    }
    ASSERT_LT(position, server.connectionCount());
    // The extra Screen leaves room for one answer queued while the buffer was still just under its
    // limit.
    EXPECT_LE(server.connection(position)->bytesToWrite(), ServerSocket::WriteBufferLimit + Screen);
}

} // namespace

namespace {

// A one-shot client as a technician's netcat is: connects from a loopback address of its
// own, sends its bytes, then shuts its sending side and reads until the server closes.
// The server runs on this thread, so the client reads without blocking while events flow.
std::string SendThenHalfClose(const char* from, quint16 port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the system choose one for the client.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // A blocking connect works here because the kernel completes it from the listen backlog,
    // without the server running. Afterwards the socket must not block, or recv would stop the
    // thread the server needs.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        // These 13 characters are too few for the caller's size check, so a failed connection
        // fails the test.
        return "no connection";
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string received;
    bool sent = false;
    bool closed = false;
    WaitUntil(
        [&] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n > 0) {
                    received.append(chunk, static_cast<std::size_t>(n));
                    continue;
                }
                // Zero is the peer's end of stream. A negative result, such as no data yet, leaves
                // closed false and the next poll tries again.
                closed = n == 0;
                break;
            }
            if (!sent && received.size() >= 29) { // the greeting came: the slot is taken
                ::send(fd, bytes.data(), bytes.size(), 0);
                ::shutdown(fd, SHUT_WR);
                sent = true;
            }
            return closed;
        },
        5000);
    ::close(fd);
    return received;
}

} // namespace

// The peer sends its code and its end of stream at once: the answer still reaches it
// before the connection goes.
TEST_F(Query, AnswerReachesAPeerThatHalfClosedAfterItsCode) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string received = SendThenHalfClose("127.0.0.44", t.port(), "7891\r");
        // Must hold before the substr below, whose start would wrap round if fewer than Screen
        // bytes came.
        ASSERT_GE(received.size(), 29u + Screen) << "attempt " << attempt;
        EXPECT_EQ(received.substr(received.size() - Screen),
                  expected(1, "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];"))
            << "attempt " << attempt;
    }
}

namespace {

// Configuracao.ini that is a FIFO: the service starts at once with the defaults (as for a
// file that cannot be read) and its connection log names the file and the reason.
TEST(StartWithHostileSettings, FifoSettingsFileStartsWithTheDefaultsAndSaysWhy) {
    // mkfifo fails on an existing path, so the settings file is removed first. The ASSERT_EQ
    // leaves only the lambda, not the test.
    TestService t("", [](TempFolder& f) {
        std::filesystem::remove(f.file("Configuracao.ini"));
        ASSERT_EQ(::mkfifo(f.file("Configuracao.ini").c_str(), 0644), 0);
    });
    EXPECT_TRUE(t.started);
    // The default search is the table, and no table is named: nothing listens.
    EXPECT_FALSE(t.service->server().isListening());
    const auto& lines = t.service->connectionLog();
    const std::string ini = t.folder.file("Configuracao.ini");
    // Whole lines are compared and counted, so the reason must be logged once, not once for each
    // key.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         ini + ": is a FIFO, not a regular file (settings not read: every key "
                               "takes its default)"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Configure o Sistema!"), 1);
}

} // namespace
