/*
 * Tests the external search: a terminal's code goes through the relay to a connected program, and
 * the program's reply comes back as a screen. A request is slot;code and a reply is
 * slot;code;description;price;note; so 0;123 asks on behalf of slot 0. The newest connected
 * program takes the requests, which makes the order of program() calls matter, while slots follow
 * the order of terminal() calls.
 */
#include "ProductList.h" // brevindo's own logic, driven here against the real relay
#include "SearchClient.h"
#include "support/ExpectedScreens.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/TestService.h"
#include "terminal/AnswerFormat.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr int Screen = 1053;

// A terminal service with the external search chosen, its relay on a free port.
struct Relay : ::testing::Test {
    explicit Relay(const std::string& permitidos = "127.0.0.1")
        : t("[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" + FreePortText() +
            "\r\nPermitidos=" + permitidos + "\r\n[Mensagem]\r\nConsulta=4\r\n") {}
    // Takes a reply without its slot number and puts it through search::FoundFromFields and
    // answer_format before drawing, so comparisons with it check routing and delivery more than
    // the wording of the fields.
    std::string found(const std::string& answer) {
        return ExpectedBitmap(
            t.folder.path(), 1,
            answer_format::FoundScreenFields(search::FoundFromFields(answer), 13, "R$"));
    }
    std::unique_ptr<LoopbackClient> terminal(int last) {
        auto client =
            std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.%1").arg(last), t.port());
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(client->waitFor(29));
        client->clear();
        t.service->StopStandby(); // only answers reach the terminal
        return client;
    }
    std::unique_ptr<LoopbackClient> program(const char* from = "127.0.0.1") {
        auto client =
            std::make_unique<LoopbackClient>(QString::fromLatin1(from), t.service->relayPort());
        EXPECT_TRUE(client->connected());
        // Gives the service time to accept this program before the caller opens another, so that
        // the newest is the one from the last call.
        Pump(30);
        return client;
    }
    TestService t;
};

TEST_F(Relay, WithoutAProgramTheTerminalIsToldTheSearchIsOffline) {
    ASSERT_TRUE(t.started);
    ASSERT_NE(t.service->relayPort(), 0);
    QSignalSpy forward(t.service.get(), &TerminalService::searchOffline);
    auto a = terminal(50);
    a->send("123\r");
    const std::string expected = "\x1b[H\x1b[J\r\nPesquisa externa\r\nOff line";
    EXPECT_EQ(a->take(static_cast<int>(expected.size())), expected);
    EXPECT_EQ(forward.count(), 1) << "the main window comes forward";
    const auto& log = t.service->connectionLog();
    // Needed before the index size() - 2, which would wrap round on a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Configure o Sistema!");
    EXPECT_EQ(log.back(), "Pesquisa externa\r\nOff line");
    // The offline text is held for Consulta ticks, as an answer is.
    EXPECT_EQ(t.service->table().DisplayTimer[0], 4);
}

TEST_F(Relay, RequestsGoToTheNewestProgramAndRepliesReachTheirSlot) {
    auto a = terminal(51);
    auto b = terminal(52);
    auto older = program();
    auto newer = program();
    a->send("123\r");
    ASSERT_TRUE(newer->waitFor(5));
    EXPECT_EQ(newer->take(5), "0;123");
    EXPECT_TRUE(older->received().isEmpty());

    older->send("0;123;ARROZ;990;OFERTA;"); // replies from any program are shown
    EXPECT_EQ(a->take(Screen), found("123;ARROZ;990;OFERTA;"));
    EXPECT_EQ(t.service->table().DisplayTimer[0], 4);
    // Only the code is filled in, which counts as not found, so entry 0 is drawn.
    newer->send("1;777;;;;"); // a slot that asked nothing: shown all the same
    EXPECT_EQ(b->take(Screen),
              ExpectedBitmap(t.folder.path(), 0, t.service->screens().entry(0).MSG));

    // None of 32, x and an empty field names a slot, so no terminal may get a screen. Pump gives a
    // wrong delivery time to show up before the checks.
    for (const char* ignored : {"32;123;A;1;B;", "x;123;A;1;B;", ";123;A;1;B;"}) {
        newer->send(ignored);
        Pump(50);
    }
    EXPECT_TRUE(a->received().isEmpty());
    EXPECT_TRUE(b->received().isEmpty());

    // Destroying the client closes its connection, and the pump lets the relay notice; without it
    // the next request could still go there. The second terminal has slot 1, hence 1;456.
    newer.reset(); // the next newest takes over
    Pump(100);
    b->send("456\r");
    ASSERT_TRUE(older->waitFor(5));
    EXPECT_EQ(older->take(5), "1;456");
}

TEST_F(Relay, FloodsAndSilentProgramsLeaveTheTerminalsServed) {
    auto a = terminal(53);
    auto silent = program();
    auto flood = program();
    const std::string junk(1 << 20, 'J');
    for (int i = 0; i < 50; ++i) {
        flood->send(junk); // 50 MB without a ";"
    }
    auto replying = program(); // the newest: takes the requests
    a->send("9\r");
    ASSERT_TRUE(replying->waitFor(3));
    replying->send("0;9;FEIJAO;799;;");
    // The longer wait leaves the relay time to get through the flood, which it reads on this same
    // thread.
    EXPECT_EQ(a->take(Screen, 10000), found("9;FEIJAO;799;;"));
}

struct RelayAllowingOne : Relay {
    // The tests connect from the second address, so the list must be split at the comma and the
    // blank after it ignored.
    RelayAllowingOne() : Relay("127.0.0.9, 127.0.0.10") {}
};

TEST_F(RelayAllowingOne, AProgramFromAnotherAddressIsClosedAndNeverReachesATerminal) {
    auto a = terminal(54);
    LoopbackClient stranger(QStringLiteral("127.0.0.11"), t.service->relayPort());
    EXPECT_TRUE(stranger.waitDisconnected());
    EXPECT_EQ(t.service->connectionLog().back(),
              "Erro Socket: 127.0.0.11 (Sistema_Pesquisa Permitidos)");
    a->send("5\r");
    EXPECT_TRUE(a->waitFor(10)) << "no program: offline";
    a->clear();
    auto allowed = program("127.0.0.10");
    a->send("6\r");
    ASSERT_TRUE(allowed->waitFor(3));
    EXPECT_EQ(allowed->take(3), "0;6");
}

TEST_F(RelayAllowingOne, AReloadAppliesPermitidosToConnectedAndNewPrograms) {
    auto a = terminal(57);
    auto allowed = program("127.0.0.10");
    t.folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + std::to_string(t.port()) +
                                           "\r\n[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" +
                                           std::to_string(t.service->relayPort()) +
                                           "\r\nPermitidos=127.0.0.11\r\n");
    t.service->Refresh();
    EXPECT_TRUE(allowed->waitDisconnected()) << "taken out of the list: closed";
    EXPECT_EQ(t.service->connectionLog().back(),
              "Erro Socket: 127.0.0.10 (Sistema_Pesquisa Permitidos)");
    auto now = program("127.0.0.11");
    a->send("7\r");
    ASSERT_TRUE(now->waitFor(3)) << "newly allowed: takes the requests";
    EXPECT_EQ(now->take(3), "0;7");
    LoopbackClient again(QStringLiteral("127.0.0.10"), t.service->relayPort());
    EXPECT_TRUE(again.waitDisconnected()) << "and cannot connect again";
}

// The external search program of the project, connected to the real relay: a terminal's
// code comes back as the found screen from its product file.
TEST_F(Relay, BrevindoAnswersFromItsProductFile) {
    auto a = terminal(55);
    brevindo::ProductList products;
    products.LoadText(std::string("7891;ARROZ TIPO 1 5KG;2490;OFERTA;\r\n7892;FEIJAO;799;;\r\n"));
    brevindo::SearchClient client(products);
    client.Iniciar(QStringLiteral("127.0.0.1"), QString::number(t.service->relayPort()));
    ASSERT_TRUE(WaitUntil([&] { return client.IsConnected(); }));
    // IsConnected speaks for the client's side only; the pump lets the relay accept it before a
    // code is sent.
    Pump(50);
    a->send("7891\r");
    EXPECT_EQ(a->take(Screen), found("7891;ARROZ TIPO 1 5KG;2490;OFERTA;"));
    a->send("4242\r");
    // 4242 is not in the product text, so the reply must lead to the not-found screen.
    EXPECT_EQ(a->take(Screen),
              ExpectedBitmap(t.folder.path(), 0, t.service->screens().entry(0).MSG));
    client.Fechar();
}

} // namespace

namespace {

// Hundreds of programs connected at once, the newest of them never reading what it is sent:
// the requests pile up in its bounded send queue, and the terminals keep being served.
TEST_F(Relay, ManyProgramsAndOneThatNeverReads) {
    auto a = terminal(56);
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 300; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, t.service->relayPort());
    }
    // Events must run for the 300 connections to complete. The next program connects after them
    // all, which makes it the newest.
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(crowd.begin(), crowd.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::ConnectedState;
        });
    }));
    auto deaf = program(); // the newest: takes every request and reads none
    deaf->socket().setReadBufferSize(1);
    for (int i = 0; i < 2000; ++i) {
        a->send("1234567890123\r");
        // Runs events after the first code and then after every hundredth, so the service works
        // through the codes as they come and not all at the end.
        if (i % 100 == 0) {
            Pump(5);
        }
    }
    Pump(100);
    auto replying = program(); // newer still: answers
    // Drops whatever arrived during the burst, since the take below must begin at the first byte
    // of the answer.
    a->clear();
    a->send("9\r");
    ASSERT_TRUE(replying->waitFor(3));
    replying->send("0;9;FEIJAO;799;;");
    EXPECT_EQ(a->take(Screen, 10000), found("9;FEIJAO;799;;"));
}

} // namespace
