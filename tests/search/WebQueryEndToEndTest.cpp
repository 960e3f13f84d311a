#include "HttpTestServer.h"
#include "support/ExpectedScreens.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <gtest/gtest.h>

namespace {

constexpr int Screen = 1053;

// A web server that never answers code 111 and answers every other code at once.
HttpTestServer::Reply HangOn111(const std::string& head) {
    if (head.find("CODIGO=111 ") != std::string::npos) {
        return HttpTestServer::Hang();
    }
    return HttpTestServer::Page("WResp02(ARROZ)WResp03(990)");
}

struct WebQuery : ::testing::Test {
    WebQuery()
        : web(HangOn111), t("[Sistema_Pesquisa]\r\nTipo=2\r\nURL=" + web.base() +
                            "\r\nArquivo=p.php\r\nRecurso=CODIGO\r\nTempoLimite=1\r\n"
                            "[Mensagem]\r\nConsulta=100\r\nStandby=100\r\n") {}
    std::string expected(int screen, const std::string& fields) {
        return ExpectedBitmap(t.folder.path(), screen, fields);
    }
    // A terminal past its greeting and first standby screen: what comes next is answers.
    std::unique_ptr<LoopbackClient> terminal(const char* address) {
        auto client = std::make_unique<LoopbackClient>(QString::fromLatin1(address), t.port());
        EXPECT_EQ(client->take(29).size(), 29u);
        EXPECT_EQ(client->take(Screen, 2500).size(), static_cast<std::size_t>(Screen));
        return client;
    }
    const std::string Found = "[00,ARROZ];[01,];[02,R$];[03,9,90];[04,];";
    const std::string Failure = "[00,Failed];[01,Connection];[04,];";

    HttpTestServer web;
    TestService t;
};

TEST_F(WebQuery, SilentServerHoldsOnlyTheTerminalThatAsked) {
    ASSERT_TRUE(t.started);
    auto slow = terminal("127.0.0.60");
    auto quick = terminal("127.0.0.61");
    slow->send("111\r");
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 1; }));
    quick->send("222\r");
    EXPECT_EQ(quick->take(Screen, 900), expected(1, Found));
    EXPECT_TRUE(slow->received().isEmpty()) << "the slow terminal keeps its screen meanwhile";
    // After the time limit the slow terminal gets the failure answer.
    EXPECT_EQ(slow->take(Screen, 4000), expected(1, Failure));
    Pump(200);
    EXPECT_TRUE(slow->received().isEmpty());
    EXPECT_TRUE(quick->received().isEmpty());
}

TEST_F(WebQuery, NewerCodeOnTheSameTerminalSupersedesThePendingOne) {
    ASSERT_TRUE(t.started);
    auto client = terminal("127.0.0.62");
    client->send("111\r");
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 1; }));
    client->send("222\r");
    EXPECT_EQ(client->take(Screen), expected(1, Found));
    // Well past the limit of the first request: its failure answer never shows.
    Pump(1800);
    EXPECT_TRUE(client->received().isEmpty()) << client->received().size() << " bytes";
}

// The same terminal connects again while its code is pending: the older request's answer
// (here its failure after the limit) never reaches the new connection.
TEST_F(WebQuery, AnAnswerPendingForAReconnectedTerminalIsDropped) {
    ASSERT_TRUE(t.started);
    auto first = terminal("127.0.0.63");
    first->send("111\r");
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 1; }));
    LoopbackClient again(QStringLiteral("127.0.0.63"), t.port());
    Pump(2500); // past the first request's limit, and past the first standby screen
    EXPECT_EQ(again.received().size(), 29 + Screen) << "the greeting and one standby screen";
}

// The reconnected terminal's next code waits only a moment for the older connection's
// request, which is dropped: the new code is answered long before that request's limit,
// and the older answer never shows.
TEST_F(WebQuery, AReconnectedTerminalsNextCodeIsAnswered) {
    ASSERT_TRUE(t.started);
    auto first = terminal("127.0.0.64");
    first->send("111\r");
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 1; }));
    LoopbackClient again(QStringLiteral("127.0.0.64"), t.port());
    EXPECT_EQ(again.take(29).size(), 29u);
    again.send("222\r");
    EXPECT_EQ(again.take(Screen, 900), expected(1, Found));
    ASSERT_EQ(web.requests().size(), 2u);
    EXPECT_NE(web.requests()[1].find("CODIGO=222 "), std::string::npos) << web.requests()[1];
    Pump(1500); // past the first request's limit
    EXPECT_TRUE(again.received().isEmpty()) << again.received().size() << " bytes";
}

} // namespace
