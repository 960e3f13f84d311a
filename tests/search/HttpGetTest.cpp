#include "search/HttpGet.h"
#include "HttpTestServer.h"
#include "search/BoundedCookieJar.h"
#include "search/HttpConnectionPool.h"
#include "support/Loopback.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

const HttpTestServer::Reply Kept = HttpTestServer::KeptPage("WResp02(A)");
const HttpTestServer::Reply ClosedUnanswered{QByteArray(), true};

struct Fetched {
    HttpGet::Response response;
    bool reused = false;
};

// GETs through one pool, as the web search makes them.
struct KeepAlive : ::testing::Test {
    Fetched fetch(const std::string& url, std::chrono::milliseconds limit = 5000ms) {
        bool done = false;
        Fetched fetched;
        HttpGet get(QUrl(QString::fromStdString(url)), "Accept: text/html, */*\r\n", jar, &pool,
                    limit, [&](const HttpGet::Response& response) {
                        fetched.response = response;
                        done = true;
                    });
        EXPECT_TRUE(WaitUntil([&] { return done; }, 6000)) << url;
        fetched.reused = get.reusedConnection();
        return fetched;
    }

    // A server that gives the listed replies to its requests in turn, then Kept.
    static HttpTestServer::Handler inTurn(std::vector<HttpTestServer::Reply> replies) {
        return [replies = std::move(replies), n = std::size_t{0}](const std::string&) mutable {
            return n < replies.size() ? replies[n++] : Kept;
        };
    }

    BoundedCookieJar jar;
    HttpConnectionPool pool;
};

// After a kept answer, the second answer decides whether the third request may use the
// same connection: only after a whole 2xx answer whose end was framed, with nothing after
// it and no word of closing.
TEST_F(KeepAlive, OnlyACleanAnswerLeavesItsConnectionForTheNext) {
    const QByteArray endlessHead =
        "HTTP/1.1 200 OK\r\n" +
        QByteArray(70 * 1024 / 20, 'x').replace("x", "X-A: aaaaaaaaaaaa\r\n");
    struct Case {
        const char* name;
        HttpTestServer::Reply second;
        bool secondOk;
        bool kept; // the third request went on the first connection
    };
    const Case cases[] = {
        {"KeptPage", Kept, true, true},
        {"Chunked",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false},
         true,
         true},
        {"NoContent", {"HTTP/1.1 204 No Content\r\n\r\n", false}, true, true},
        {"Http10KeepAlive",
         {"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok", false},
         true,
         true},
        {"ConnectionClose",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", false},
         true,
         false},
        {"CloseAmongTokens",
         {"HTTP/1.1 200 OK\r\nConnection: TE, Close\r\nContent-Length: 2\r\n\r\nok", false},
         true,
         false},
        {"Http10", {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false}, true, false},
        {"BytesAfterTheBody",
         {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n", false},
         true,
         false},
        {"ErrorStatus", HttpTestServer::KeptPage("WResp02(A)", "404 Not Found"), false, false},
        {"HeadersPastTheBound", {endlessHead, false}, false, false},
        {"BodyPastTheBound",
         {"HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n", false},
         false,
         false},
        {"TimedOut", HttpTestServer::Hang(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server(inTurn({Kept, c.second}));
        const Fetched first = fetch(server.base());
        EXPECT_FALSE(first.response.failed()) << first.response.failure;
        EXPECT_FALSE(first.reused);
        const Fetched second = fetch(server.base(), 400ms);
        EXPECT_EQ(second.response.failed(), !c.secondOk) << second.response.failure;
        EXPECT_TRUE(second.reused);
        const Fetched third = fetch(server.base());
        EXPECT_FALSE(third.response.failed()) << third.response.failure;
        EXPECT_EQ(third.reused, c.kept);
        EXPECT_EQ(server.connections(), c.kept ? 1 : 2);
        // A connection not kept is closed by the client, not left to the server.
        EXPECT_TRUE(WaitUntil([&] { return server.open() == 1; }, 1000)) << server.open();
        EXPECT_EQ(server.requests().size(), 3u);
        for (const std::string& head : server.requests()) {
            EXPECT_EQ(head.find("Connection: close"), std::string::npos) << head;
        }
    }
}

// A kept connection that the server closed while the request was on its way is retried
// once on a new connection, and only when no byte of the answer came.
TEST_F(KeepAlive, AClosedKeptConnectionIsRetriedOnceWhenNothingCame) {
    struct Case {
        const char* name;
        std::vector<HttpTestServer::Reply> replies; // after the first, kept answer
        bool ok;
        std::size_t requests;
        int connections;
    };
    const Case cases[] = {
        {"ClosedBeforeAnyByte", {ClosedUnanswered}, true, 3, 2},
        {"ClosedAfterPartOfTheAnswer", {{"HTTP/1.1 200 OK\r\nContent-Le", true}}, false, 2, 1},
        {"ClosedAgainOnTheRetry", {ClosedUnanswered, ClosedUnanswered}, false, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HttpTestServer::Reply> replies{Kept};
        replies.insert(replies.end(), c.replies.begin(), c.replies.end());
        HttpTestServer server(inTurn(replies));
        ASSERT_FALSE(fetch(server.base()).response.failed());
        const Fetched second = fetch(server.base());
        EXPECT_EQ(second.response.failed(), !c.ok) << second.response.failure;
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(server.connections(), c.connections);
    }
    // On a connection of its own a close before any byte is a failure, not retried.
    HttpTestServer server(inTurn({ClosedUnanswered}));
    EXPECT_TRUE(fetch(server.base()).response.failed());
    EXPECT_EQ(server.requests().size(), 1u);
}

// The pool keeps at most MaxIdle connections, one server's apart from another's, and lets
// go of a connection that the server closes or that stays idle too long.
TEST_F(KeepAlive, ThePoolIsBounded) {
    HttpTestServer server([](const std::string&) { return Kept; });
    constexpr int Many = HttpConnectionPool::MaxIdle + 8;
    int done = 0;
    std::vector<std::unique_ptr<HttpGet>> gets;
    for (int i = 0; i < Many; ++i) {
        gets.push_back(std::make_unique<HttpGet>(QUrl(QString::fromStdString(server.base())),
                                                 QByteArray(), jar, &pool, 5000ms,
                                                 [&done](const HttpGet::Response& response) {
                                                     EXPECT_FALSE(response.failed());
                                                     ++done;
                                                 }));
    }
    ASSERT_TRUE(WaitUntil([&] { return done == Many; }));
    gets.clear();
    EXPECT_EQ(pool.idle(), HttpConnectionPool::MaxIdle);
    EXPECT_TRUE(WaitUntil([&] { return server.open() == HttpConnectionPool::MaxIdle; }, 1000))
        << server.open();

    // Another server's request finds none of them.
    HttpTestServer other([](const std::string&) { return Kept; });
    EXPECT_FALSE(fetch(other.base()).reused);
    EXPECT_EQ(other.connections(), 1);
    EXPECT_TRUE(fetch(server.base()).reused);
    EXPECT_EQ(server.connections(), Many);

    // Closed by the server while idle: dropped, and the next request opens a new one.
    server.closeAll();
    other.closeAll();
    EXPECT_TRUE(WaitUntil([&] { return pool.idle() == 0; }, 1000)) << pool.idle();
    const Fetched fresh = fetch(server.base());
    EXPECT_FALSE(fresh.response.failed());
    EXPECT_FALSE(fresh.reused);

    // Idle past its limit: closed by the client.
    HttpConnectionPool brief(200ms);
    bool answered = false;
    HttpGet get(QUrl(QString::fromStdString(other.base())), QByteArray(), jar, &brief, 5000ms,
                [&answered](const HttpGet::Response&) { answered = true; });
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_EQ(brief.idle(), 1);
    EXPECT_TRUE(WaitUntil([&] { return brief.idle() == 0; }, 2000));
    EXPECT_TRUE(WaitUntil([&] { return other.open() == 0; }, 1000)) << other.open();
}

} // namespace
