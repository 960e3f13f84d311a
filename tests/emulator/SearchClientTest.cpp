#include "SearchClient.h"
#include "ProductList.h"
#include "RelayStandIn.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using brevindo::ConnectionStatus;
using brevindo::SearchClient;

namespace {

class SearchClientLoopback : public ::testing::Test {
protected:
    // The relay listens from its construction, so the client can be started before accept(). The
    // second wait is needed because the relay may see the connection before the client has changed
    // its own status.
    void SetUp() override {
        ASSERT_TRUE(products.LoadFromFile(QStringLiteral(EMULATOR_DATA "Produtos.txt")));
        QObject::connect(&client, &SearchClient::manualRequest,
                         [this](const std::string& request) { manual.push_back(request); });
        client.Iniciar(QStringLiteral("127.0.0.1"), relay.portText());
        ASSERT_TRUE(relay.accept());
        ASSERT_TRUE(WaitUntil([this] { return client.Status() == ConnectionStatus::Connected; }));
    }

    // Sends a request once all earlier bytes have reached the client, so that it arrives in
    // a read event of its own.
    void request(const std::string& text, int timeoutMs = 5000) {
        // The counter is cumulative, so it has to be read before sending. From 0, the 15 bytes of
        // "5;7891000100103" are waited for until it reaches 15.
        const qint64 before = client.ReceivedBytes();
        ASSERT_TRUE(WaitUntil([&] { return relay.peer()->bytesToWrite() == 0; }, timeoutMs));
        relay.send(text);
        ASSERT_TRUE(WaitUntil(
            [&] { return client.ReceivedBytes() >= before + static_cast<qint64>(text.size()); },
            timeoutMs));
    }

    brevindo::ProductList products;
    // Declared after products, which it is built with, so the list is constructed first and
    // destroyed last.
    SearchClient client{products};
    RelayStandIn relay;
    std::vector<std::string> manual;
};

TEST_F(SearchClientLoopback, AnswersEachRequestFromTheProductFile) {
    // A reply is the request, a ";" and three fields that each end in ";". An unknown code leaves
    // the fields empty, so "7;999" becomes "7;999;;;;". The third request holds the first eleven
    // digits of 7891000100103 and still finds nothing: a prefix is no match.
    const struct {
        std::string request;
        std::string reply;
    } cases[] = {
        {"5;7891000100103", "5;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;"},
        {"31;7891000200200", "31;7891000200200;FEIJ\xC3O CARIOCA 1KG;899;;"},
        {"0;78910001001", "0;78910001001;;;;"},
        {"7;999", "7;999;;;;"},
    };
    for (const auto& c : cases) {
        request(c.request);
        EXPECT_EQ(relay.takeReply(c.reply), c.reply) << c.request;
    }
}

TEST_F(SearchClientLoopback, ManualModeHandsTheRequestOnAndRepliesNothing) {
    client.SetAutomatic(false);
    request("7;123");
    ASSERT_EQ(manual, std::vector<std::string>{"7;123"});
    // Back in automatic mode the next request is the first thing answered.
    client.SetAutomatic(true);
    // Nothing has been taken from the relay so far, so a late reply to "7;123" would stand in
    // front of this one and fail the comparison.
    request("8;7891000100103");
    EXPECT_EQ(relay.takeReply("8;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;"),
              "8;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;");
    EXPECT_EQ(manual.size(), 1u);
}

TEST_F(SearchClientLoopback, OversizedRequestGetsNoReplyAndTheNextOneIsAnswered) {
    // Manual mode comes first because it exposes the pieces that the client accepts as requests,
    // so their length can be checked.
    client.SetAutomatic(false);
    request(std::string(1024 * 1024, '7')); // a megabyte without ";"
    for (const std::string& handed : manual) {
        EXPECT_LE(static_cast<qint64>(handed.size()), SearchClient::kMaxRequest);
    }
    client.SetAutomatic(true);
    request(std::string(1024 * 1024, '7'));
    request("5;7891000100103");
    const std::string reply = "5;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;";
    const std::string received = relay.takeReply(reply);
    // A read event carries at most the buffer; only a short tail of the megabyte can count
    // as a request, so nothing near the megabyte comes back.
    EXPECT_LT(received.size(), 4096u);
    // The tail of the megabyte may or may not be answered, so only the end of the received bytes
    // is fixed.
    EXPECT_TRUE(received.ends_with(reply)) << received.substr(0, 200);
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(SearchClientLoopback, FloodOfGarbageKeepsTheConnectionAndBoundedReplies) {
    // 50 MB of random bytes (";" and NUL among them), written at once.
    std::mt19937 random(7);
    std::string garbage(50 * 1024 * 1024, '\0');
    for (char& byte : garbage) {
        byte = static_cast<char>(random() & 0xFF);
    }
    request(garbage, 60000);
    garbage.clear();
    // clear() alone may keep the 50 MB allocated.
    garbage.shrink_to_fit();
    request("5;7891000100103");
    const std::string reply = "5;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;";
    const std::string received = relay.takeReply(reply);
    EXPECT_LT(received.size(), 1024u * 1024u);
    EXPECT_TRUE(received.ends_with(reply));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.Status(), ConnectionStatus::Connected);
}

TEST_F(SearchClientLoopback, ServerClosingIsADisconnectFollowedByANewAttempt) {
    relay.peer()->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([this] { return client.Status() == ConnectionStatus::Disconnected; }));
    // The running timer shows that the client itself planned the retry; the direct call below only
    // saves the wait.
    EXPECT_TRUE(client.Timer1.isActive());
    client.Timer1Timer(); // the 2000 ms delay, run now
    EXPECT_EQ(client.Status(), ConnectionStatus::Connecting);
    ASSERT_TRUE(relay.accept());
    EXPECT_TRUE(WaitUntil([this] { return client.Status() == ConnectionStatus::Connected; }));
}

TEST(SearchClient, PortTextThatIsNoNumberMeans5050) {
    // Blanks around the number are ignored and 65535 is still accepted. Zero, negative and larger
    // numbers fall back to 5050, and "12ab" is not read as 12.
    const struct {
        const char* text;
        quint16 port;
    } cases[] = {{"6060", 6060}, {" 6061 ", 6061}, {"65535", 65535}, {"", 5050},  {"abc", 5050},
                 {"12ab", 5050}, {"0", 5050},      {"99999", 5050},  {"-1", 5050}};
    for (const auto& c : cases) {
        EXPECT_EQ(SearchClient::PortFromText(QString::fromLatin1(c.text)), c.port) << c.text;
    }
}

// The client is never started here, so these are the states its construction leaves: ready to
// start, nothing to close, and a single-shot retry timer.
TEST(SearchClient, RepliesOnlyOnAnOpenConnection) {
    brevindo::ProductList products;
    SearchClient client(products);
    EXPECT_FALSE(client.SendReply("7;123;;;;"));
    EXPECT_TRUE(client.StartEnabled());
    EXPECT_FALSE(client.CloseEnabled());
    EXPECT_EQ(client.Timer1.interval(), 2000);
    EXPECT_TRUE(client.Timer1.isSingleShot());
}

} // namespace
