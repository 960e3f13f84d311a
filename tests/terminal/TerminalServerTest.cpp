#include "settings/SettingsFile.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/TestService.h"
#include "terminal/AnswerFormat.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Descriptors this process holds now (the server's and its clients' alike).
int openDescriptors() {
    const auto fds = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<int>(std::distance(begin(fds), end(fds)));
}

const std::string ClearScreen = "\x1b[H\x1b[J";
const std::string Greeting = "\x1b[1m\r\n\r\n     AGUARDE...";

QString address(int n) {
    return QStringLiteral("127.0.0.%1").arg(n);
}

// Connects a terminal from 127.0.0.n and reads its clear screen and greeting.
std::unique_ptr<LoopbackClient> connectTerminal(TestService& t, int n) {
    auto client = std::make_unique<LoopbackClient>(address(n), t.port());
    EXPECT_TRUE(client->connected());
    EXPECT_EQ(client->take(6), ClearScreen);
    EXPECT_EQ(client->take(23), Greeting);
    return client;
}

TEST(TerminalServer, GreetsAndRecordsANewTerminal) {
    TestService t;
    ASSERT_TRUE(t.started);
    QSignalSpy status(t.service.get(), &TerminalService::statusText);
    auto client = connectTerminal(t, 2);
    Pump(50);
    EXPECT_TRUE(client->received().isEmpty()) << "nothing but the greeting";
    const TerminalTable& table = t.service->table();
    EXPECT_EQ(table.Terminals[0].Address, "127.0.0.2");
    EXPECT_EQ(table.Terminals[0].Number, 0);
    EXPECT_EQ(table.Terminals[1].Number, NoSlot);
    EXPECT_EQ(table.DisplayTimer[0], 1);
    EXPECT_EQ(table.EntryState[0], 1);
    EXPECT_TRUE(t.service->standbyActive());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toString(), QString::number(t.port()));
    EXPECT_EQ(t.service->connectionLog(), std::vector<std::string>{"00 - 127.0.0.2"});
}

TEST(TerminalServer, ReconnectFromKnownAddressClosesTheOlderConnection) {
    TestService t;
    auto other = connectTerminal(t, 3);
    auto first = connectTerminal(t, 4);
    t.service->tableForTest().StandbyScreen[1] = 5;
    t.service->tableForTest().DisplayTimer[1] = 9;
    auto second = connectTerminal(t, 4);
    EXPECT_TRUE(first->waitDisconnected());
    EXPECT_TRUE(other->connected());
    const TerminalTable& table = t.service->table();
    EXPECT_EQ(table.FindSlot("127.0.0.4"), 1);
    EXPECT_EQ(table.StandbyScreen[1], 5) << "the slot is reused with its state";
    EXPECT_EQ(table.DisplayTimer[1], 1);
    EXPECT_EQ(table.FirstFreeSlot(), 2);
    // Sends reach the newer connection.
    EXPECT_TRUE(t.service->serverForTest().SendText(1, "X"));
    EXPECT_EQ(second->take(1), "X");
    WaitUntil([&] { return t.service->connectionLog().size() == 2; });
    EXPECT_EQ(t.service->connectionLog(),
              (std::vector<std::string>{"00 - 127.0.0.3", "01 - 127.0.0.4"}));
}

// Fills the 32 slots with terminals from 127.0.0.2 to 127.0.0.33, all connected.
std::vector<std::unique_ptr<LoopbackClient>> fillTable(TestService& t) {
    std::vector<std::unique_ptr<LoopbackClient>> terminals;
    for (int n = 2; n <= 33; ++n) {
        terminals.push_back(connectTerminal(t, n));
    }
    return terminals;
}

TEST(TerminalServer, The33rdAddressIsRefusedButKeptOpenAndIgnored) {
    TestService t;
    auto terminals = fillTable(t);
    // A terminal going offline does not free its slot.
    terminals.front().reset();
    WaitUntil([&] { return t.service->server().connectionCount() == 31; });
    EXPECT_EQ(t.service->table().FirstFreeSlot(), NoSlot);
    const TerminalTable before = t.service->table();

    LoopbackClient refused(address(34), t.port());
    ASSERT_TRUE(refused.connected());
    ASSERT_TRUE(WaitUntil([&] { return t.service->connectionLog().size() == 32; }));
    EXPECT_EQ(t.service->connectionLog().back(), "Erro Socket: 127.0.0.34");
    refused.send("123\r");
    Pump(100);
    EXPECT_TRUE(refused.received().isEmpty()) << "no greeting, no answer";
    EXPECT_TRUE(refused.connected());
    EXPECT_EQ(t.service->server().connectionCount(), 32);
    const TerminalTable& after = t.service->table();
    EXPECT_EQ(after.FindSlot("127.0.0.34"), NoSlot);
    EXPECT_EQ(after.EntryText, before.EntryText) << "its bytes reach no code entry";
    EXPECT_EQ(after.EntryState, before.EntryState);
}

// A refused peer that sends more than the read buffer holds and then closes: its close
// must still be seen, or each one holds a descriptor for ever.
TEST(TerminalServer, RefusedPeersThatFloodAndCloseAreReleased) {
    TestService t;
    auto terminals = fillTable(t);
    Pump(100);
    const int descriptors = openDescriptors();
    const std::string flood(5 * 1024, '7');
    for (int i = 0; i < 100; ++i) {
        LoopbackClient refused(QStringLiteral("127.0.1.%1").arg(1 + i), t.port());
        ASSERT_TRUE(refused.connected());
        refused.send(flood);
        refused.socket().disconnectFromHost();
        ASSERT_TRUE(refused.waitDisconnected());
    }
    EXPECT_TRUE(WaitUntil([&] { return t.service->server().connectionCount() == 32; }, 20000))
        << t.service->server().connectionCount() << " connections held";
    EXPECT_TRUE(WaitUntil([&] { return openDescriptors() <= descriptors; }, 20000))
        << openDescriptors() << " descriptors, " << descriptors << " before";
    for (const auto& terminal : terminals) {
        EXPECT_TRUE(terminal->connected());
    }
}

TEST(TerminalServer, RefusedConnectionsAreHeldUpToABoundTheOldestDroppedFirst) {
    TestService t;
    auto terminals = fillTable(t);
    constexpr int Extra = 3;
    std::vector<std::unique_ptr<LoopbackClient>> refused;
    for (int i = 0; i < TerminalServer::MaxRefused + Extra; ++i) {
        refused.push_back(std::make_unique<LoopbackClient>(address(34), t.port()));
        ASSERT_TRUE(refused.back()->connected());
        // One at a time, so that the server takes them in this order.
        ASSERT_TRUE(WaitUntil([&] {
            return t.service->server().connectionCount() ==
                   MaxTerminals + std::min(i + 1, TerminalServer::MaxRefused);
        }));
    }
    for (int i = 0; i < Extra; ++i) {
        EXPECT_TRUE(refused[static_cast<std::size_t>(i)]->waitDisconnected()) << "oldest " << i;
    }
    Pump(100);
    for (std::size_t i = Extra; i < refused.size(); ++i) {
        EXPECT_TRUE(refused[i]->connected()) << "newer " << i;
        EXPECT_TRUE(refused[i]->received().isEmpty());
    }
    for (const auto& terminal : terminals) {
        EXPECT_TRUE(terminal->connected());
    }
}

// A peer that connects again and again while the table is full: its first refusal is
// logged, the others are summed up in one line a minute.
TEST(TerminalServer, RepeatedRefusalsAreSummedUpOncePerAddress) {
    TestService t;
    auto terminals = fillTable(t);
    // The events as the headless stream prints them (the window's log is rebuilt whole at
    // every disconnect).
    QSignalSpy events(&t.service->log(), &ConnectionLog::happened);
    for (int i = 0; i < 5; ++i) {
        LoopbackClient refused(address(40), t.port());
        ASSERT_TRUE(refused.connected());
        ASSERT_TRUE(
            WaitUntil([&] { return t.service->server().connectionCount() == MaxTerminals + 1; }));
        refused.socket().disconnectFromHost();
        ASSERT_TRUE(refused.waitDisconnected());
        ASSERT_TRUE(
            WaitUntil([&] { return t.service->server().connectionCount() == MaxTerminals; }));
    }
    Pump(100);
    QStringList lines;
    for (const QList<QVariant>& event : events) {
        lines << event.at(0).toString();
    }
    EXPECT_EQ(lines, QStringList{"Erro Socket: 127.0.0.40"})
        << "the first refusal in full, and no event for a refused connection's end";
    t.service->serverForTest().SummariseRepeats();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.back().at(0).toString(),
              "127.0.0.40: 4 refused connections in the last minute");
    t.service->serverForTest().SummariseRepeats();
    EXPECT_EQ(events.size(), 2) << "nothing new to sum up";
}

// One terminal sending codes as fast as it can gets MaxCodesPerSecond of them handled in a
// second of the clock; the rest wait, unread, for the next second, and none is lost.
TEST(TerminalServer, ATerminalPastItsCodesPerSecondWaitsForTheNextSecond) {
    struct Counting : CodeSearch {
        int codes = 0;
        search::Answer PesquisaTexto(const std::string& code) override {
            ++codes;
            return search::NotFoundAnswer(code);
        }
        bool PesquisaRede(int, const std::string&) override { return true; }
        void PesquisaHTML(int, const std::string& code, Answered answered) override {
            ++codes;
            answered(search::NotFoundAnswer(code));
        }
        void PesquisaBanco(int, const std::string&, Answered) override {}
    } counting;
    TestService t;
    t.service->UseSearch(counting);
    std::int64_t now = 5'000'000;
    t.service->serverForTest().dispatcher().setClock([&now] { return now; });
    LoopbackClient flood(address(42), t.port());
    ASSERT_TRUE(flood.waitFor(29));
    constexpr int Sent = QueryDispatcher::MaxCodesPerSecond + 200;
    std::string codes;
    for (int i = 0; i < Sent; ++i) {
        codes += "1\r";
    }
    flood.send(codes);
    ASSERT_TRUE(WaitUntil([&] { return counting.codes >= QueryDispatcher::MaxCodesPerSecond; }));
    Pump(300);
    EXPECT_EQ(counting.codes, QueryDispatcher::MaxCodesPerSecond) << "the budget of one second";
    EXPECT_EQ(t.service->connectionLog().back(),
              "Terminais: 127.0.0.42 sends more than 1000 codes a second: the rest waits");
    now += 1000;
    EXPECT_TRUE(WaitUntil([&] { return counting.codes == Sent; }, 5000))
        << counting.codes << " codes: the rest comes in the next second";
}

TEST(TerminalServer, SendToFreeOrOfflineSlotReturnsFalseAndChangesNothing) {
    TestService t;
    EXPECT_FALSE(t.service->serverForTest().SendText(0, "x"));
    EXPECT_FALSE(t.service->serverForTest().SendBuffer(31, "x", 1));
    { auto client = connectTerminal(t, 5); }
    WaitUntil([&] { return t.service->server().connectionCount() == 0; });
    const TerminalTable before = t.service->table();
    EXPECT_FALSE(t.service->serverForTest().SendText(0, "x"));
    const TerminalTable& after = t.service->table();
    EXPECT_EQ(after.Terminals[0].Address, before.Terminals[0].Address);
    EXPECT_EQ(after.DisplayTimer, before.DisplayTimer);
    EXPECT_EQ(after.EntryText, before.EntryText);
}

// A terminal that reconnects while its older connection has bytes queued that it never
// reads: the older connection must go all the same, not wait for ever to send them.
TEST(TerminalServer, ReconnectDropsTheOlderConnectionWhoseQueueCannotGo) {
    TestService t;
    std::vector<std::unique_ptr<LoopbackClient>> olders;
    const std::string screen(64 * 1024, 'S');
    for (int round = 0; round < 5; ++round) {
        olders.push_back(connectTerminal(t, 13));
        LoopbackClient& older = *olders.back();
        QObject::disconnect(&older.socket(), &QTcpSocket::readyRead, nullptr, nullptr);
        older.socket().setReadBufferSize(1);
        QTcpSocket* server = t.service->server().connection(0);
        // Until the kernel takes no more and the rest waits in the server's queue.
        for (int sent = 0; server->bytesToWrite() == 0 && sent < 2000; ++sent) {
            t.service->serverForTest().SendText(0, screen);
        }
        ASSERT_GT(server->bytesToWrite(), 0);
    }
    auto newest = connectTerminal(t, 13);
    EXPECT_TRUE(WaitUntil([&] { return t.service->server().connectionCount() == 1; }))
        << t.service->server().connectionCount() << " connections held";
    EXPECT_TRUE(t.service->serverForTest().SendText(0, "X"));
    EXPECT_EQ(newest->take(1), "X");
    EXPECT_EQ(t.service->connectionLog(), std::vector<std::string>{"00 - 127.0.0.13"});
}

TEST(TerminalServer, DisconnectKeepsTheSlotAndRenumbersTheLog) {
    TestService t;
    auto a = connectTerminal(t, 6);
    auto b = connectTerminal(t, 7);
    a.reset();
    ASSERT_TRUE(WaitUntil([&] { return t.service->connectionLog().size() == 1; }));
    EXPECT_EQ(t.service->connectionLog().front(), "00 - 127.0.0.7");
    EXPECT_EQ(t.service->table().FindSlot("127.0.0.6"), 0);
    auto again = connectTerminal(t, 6);
    EXPECT_EQ(t.service->table().FindSlot("127.0.0.6"), 0);
}

TEST(TerminalServer, ServersOffDropsConnectionsAndKeepsSlots) {
    TestService t;
    QSignalSpy status(t.service.get(), &TerminalService::statusText);
    auto a = connectTerminal(t, 8);
    t.service->SwitchServersOff();
    EXPECT_TRUE(a->waitDisconnected());
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("Fechado"));
    EXPECT_TRUE(t.service->connectionLog().empty());
    EXPECT_EQ(t.service->table().FindSlot("127.0.0.8"), 0);
    ASSERT_TRUE(t.service->SwitchServersOn());
    auto b = connectTerminal(t, 8);
    EXPECT_EQ(t.service->table().FindSlot("127.0.0.8"), 0);
}

TEST(TerminalServer, PortInUseFailsToStart) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    TempFolder folder;
    folder.write("Configuracao.ini",
                 "[Programa]\r\nPorta=" + std::to_string(occupant.serverPort()) +
                     "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    TerminalService service(folder.path());
    EXPECT_FALSE(service.Start());
    EXPECT_FALSE(service.server().isListening());
}

// A setting that is no port (outside 1 to 65535: 0 would listen on a port the system
// picks, where no terminal looks) is said in the log, and the server keeps the last port
// of the settings that was one.
TEST(TerminalServer, APortSettingThatIsNoPortKeepsTheLastGoodOne) {
    const auto good = static_cast<quint16>(FreePort());
    TempFolder folder;
    const auto settingsWithPort = [&](const std::string& port) {
        folder.write("Configuracao.ini",
                     "[Programa]\r\nPorta=" + port + "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    };
    // Before any port of the settings was one, there is none to keep: the server stays off.
    for (const char* bad : {"0", "-1"}) {
        settingsWithPort(bad);
        TerminalService first(folder.path());
        EXPECT_FALSE(first.Start()) << bad;
        EXPECT_FALSE(first.server().isListening()) << bad;
        const auto& log = first.connectionLog();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            std::string("Porta=") + bad + " is not a port (1 to 65535)"),
                  log.end())
            << bad;
    }
    settingsWithPort("-1");
    TerminalService service(folder.path());
    EXPECT_FALSE(service.Start());

    settingsWithPort(std::to_string(good));
    service.Refresh();
    ASSERT_TRUE(service.SwitchServersOn());
    EXPECT_EQ(service.server().listeningPort(), good);
    for (const char* bad : {"0", "-1", "65536", "99999"}) {
        service.SwitchServersOff();
        settingsWithPort(bad);
        service.Refresh();
        ASSERT_TRUE(service.SwitchServersOn()) << bad;
        EXPECT_EQ(service.server().listeningPort(), good) << bad;
        EXPECT_EQ(service.settings().Porta, good) << bad;
        service.Refresh(); // the log says it after every load
        const auto& log = service.connectionLog();
        const std::string said = std::string("Porta=") + bad +
                                 " is not a port (1 to 65535): " + "the server keeps port " +
                                 std::to_string(good);
        EXPECT_NE(std::find(log.begin(), log.end(), said), log.end()) << bad;
    }
}

TEST(TerminalServer, MissingTableKeepsServersOffWithANotice) {
    TempFolder folder;
    folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() + "\r\n");
    TerminalService service(folder.path());
    service.UseLanguage(language::Portuguese);
    EXPECT_TRUE(service.Start());
    EXPECT_FALSE(service.server().isListening());
    EXPECT_EQ(service.connectionLog(), std::vector<std::string>{"Configure o Sistema!"});
}

// Bad input: floods, churn and resets must leave the server serving the others.
TEST(TerminalServer, SurvivesFloodChurnAndResets) {
    TestService t;
    auto steady = connectTerminal(t, 9);

    // 100 MB of key bytes from one terminal.
    {
        auto flood = connectTerminal(t, 10);
        const std::string chunk(1 << 20, 'A');
        qint64 sent = 0;
        while (sent < 100LL << 20) {
            if (flood->socket().bytesToWrite() < (4 << 20)) {
                flood->socket().write(chunk.data(), static_cast<qint64>(chunk.size()));
                sent += static_cast<qint64>(chunk.size());
            }
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(WaitUntil([&] { return flood->socket().bytesToWrite() == 0; }, 60000));
    }
    // 500 connections opened and dropped, some reset mid-send.
    for (int i = 0; i < 500; ++i) {
        LoopbackClient c(address(11 + i % 20), t.port());
        if (i % 2 == 0) {
            c.send("1234");
            c.socket().abort();
        }
    }
    Pump(200);
    EXPECT_TRUE(steady->connected());
    steady->clear();
    EXPECT_TRUE(t.service->serverForTest().SendText(0, "ok"));
    EXPECT_EQ(steady->take(2), "ok");
    ASSERT_TRUE(WaitUntil([&] { return t.service->server().connectionCount() == 1; }));
}

TEST(TerminalServer, PeerThatNeverReadsDoesNotGrowTheSendQueueWithoutBound) {
    TestService t;
    auto client = connectTerminal(t, 12);
    client->socket().setReadBufferSize(1);
    QObject::disconnect(&client->socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    const std::string screen(1053, 'S');
    for (int i = 0; i < 20000; ++i) { // about 21 MB offered
        t.service->serverForTest().SendText(0, screen);
        if (i % 100 == 0) {
            QCoreApplication::processEvents();
        }
    }
    QTcpSocket* server = t.service->server().connection(0);
    EXPECT_LE(server->bytesToWrite(), ServerSocket::WriteBufferLimit + 1053);
}

// The answer screens are sent from the frame cache: what it must never hide is the
// standby message moving rows of the not-found screen, and a refresh after a screen file
// was edited. Each answer is compared with a rendering that keeps nothing.
TEST(TerminalServer, AnswerScreensFollowTheStandbyMessageAndARefresh) {
    const auto [foundFile, notFoundFile] = settings::AnswerScreenFiles(language::Portuguese);
    const std::string foundScreen = "[Arquivo Base]\r\n[Texto0]\r\nX=1\r\nY=1\r\n";
    TestService t("[Sistema_Pesquisa]\r\nTipo=2\r\n", [&](TempFolder& folder) {
        // Without standby screens the standby message moves rows 3 and 4 of the not-found
        // screen, which this one draws on.
        folder.write("Telas/" + notFoundFile,
                     "[Arquivo Base]\r\nMSG=[03,LEIA O];[04,PRODUTO];\r\n");
        folder.write("Telas/" + foundFile, foundScreen);
    });
    ASSERT_TRUE(t.started);
    auto client = connectTerminal(t, 2);
    t.service->StopStandby();
    TerminalServer& server = t.service->serverForTest();
    ScreenSet& set = t.service->screensForTest();
    ASSERT_EQ(set.count(), 2);
    ScreenRenderer reference;
    const auto fresh = [&](int screen, const std::string& fields) {
        screens::BitmapBuffer buffer{};
        const int size = reference.RenderScreen(set, screen, fields, buffer);
        return std::string(buffer.data(), static_cast<std::size_t>(size));
    };
    const auto answer = [&](const search::Answer& shown) {
        server.ShowAnswer(0, shown);
        return client->take(screens::BitmapCommandSize);
    };
    const search::Answer missing = search::NotFoundAnswer("1");

    const std::string notFound = answer(missing);
    EXPECT_EQ(answer(missing), notFound);
    EXPECT_EQ(server.frameCache().hits(), 1u);
    t.service->tmTrocaMsgTimer(); // the greeting set the display timer to 1: one tick shows
    ASSERT_EQ(client->take(screens::BitmapCommandSize).size(), 1053u) << "standby message";
    const std::string moved = answer(missing);
    EXPECT_NE(moved, notFound);
    EXPECT_EQ(moved, fresh(0, set.entry(0).MSG));

    const search::Answer product = search::FoundAnswer("7891000100103", "ARROZ TIPO 1", "1990", "");
    const std::string fields = answer_format::FoundScreenFields(
        product, t.service->settings().NumCaractereLinha, t.service->settings().Moeda);
    const std::string found = answer(product);
    EXPECT_EQ(found, fresh(1, fields));
    t.folder.write("Telas/" + foundFile, "[Arquivo Base]\r\nInvertido=1\r\n[Texto0]\r\nX=40\r\n");
    t.service->Refresh();
    const std::string edited = answer(product);
    EXPECT_NE(edited, found);
    EXPECT_EQ(edited, fresh(1, fields));

    t.service->EmptyScreenSet();
    server.ShowAnswer(0, product);
    Pump(100);
    EXPECT_TRUE(client->received().isEmpty()) << "an emptied set sends nothing";
}

} // namespace
