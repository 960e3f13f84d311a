/*
 * Runs web searches against small local HTTP servers and checks both the answers handed back and
 * the traffic the servers saw. A search is given a slot, a code and a function; the request goes
 * out, and the function gets a found, not-found or failed answer later, from the event loop, so
 * each test pumps events until it comes. A slot carries one request at a time and just its newest
 * code is answered, while cookies are shared by all slots. The later tests press on the bounds:
 * the time limit, the size of headers and body, and the cookies kept per host.
 */
#include "search/WebSearch.h"
#include "HostileHttpServer.h"
#include "HttpTestServer.h"
#include "search/SearchSystems.h"
#include "support/AnswerText.h"
#include "support/Loopback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The failure answer for code 123, the code used by the tests that compare with it.
constexpr const char* Failed = "123;Failed Connection;;;";
const QByteArray WorkedPage = "<html>WResp02(ARROZ 5KG)WResp03(990)WResp04(OFERTA)</html>";

// What a search handed back: every call of its answered function.
struct Calls {
    // A list and not a single value, so that a second answer to the same search would show.
    std::vector<search::Answer> answers;
};

// The search is built from settings before this constructor's body fills them, and tests change
// them again later. It works because a search sees the settings as they are when it is asked.
struct Web : ::testing::Test {
    Web() {
        settings.Sistema_Pesquisa = 2;
        settings.Arquivo = "consultarphp.php";
        settings.Recurso = "?CODIGO=";
        settings.Moeda = "R$";
        // In seconds; the shortest whole limit keeps the tests that wait for a failure quick.
        settings.TempoLimite = 1;
    }
    std::shared_ptr<Calls> start(int slot, const std::string& code) {
        // Shared with the function given to the search, so the record is still there if an answer
        // comes after the test has let go of it.
        auto calls = std::make_shared<Calls>();
        web.Search(slot, code, [calls](const search::Answer& a) { calls->answers.push_back(a); });
        return calls;
    }
    // The single answer of a search of code on slot 0; "<none>" when none came.
    search::Answer ask(const std::string& code) {
        const auto calls = start(0, code);
        // The answer has to come from the event loop. A caller may not be ready for it while
        // Search is still running.
        EXPECT_TRUE(calls->answers.empty()) << "answered inside the call";
        // Five seconds leave room for the usual limit of one. With a limit of 30 seconds, an
        // answer within this wait cannot come from the limit.
        WaitUntil([&] { return !calls->answers.empty(); }, 5000);
        // A little longer, so that a wrong second answer has time to arrive before the count is
        // checked.
        Pump(20);
        EXPECT_LE(calls->answers.size(), 1u);
        return calls->answers.empty() ? search::FoundAnswer("<none>", "", "", "")
                                      : calls->answers.front();
    }
    static std::string firstLine(const std::string& head) {
        return head.substr(0, head.find("\r\n"));
    }

    Settings settings;
    WebSearch web{settings};
};

TEST_F(Web, RequestLineAndHeadersAsTheServerReceivesThem) {
    HttpTestServer server([](const std::string&) { return HttpTestServer::Page(WorkedPage); });
    settings.URL = server.base() + "consultarphp.php/";
    EXPECT_EQ(ask("123"), "123;ARROZ 5KG;990;OFERTA;");
    // The answer repeats the code as it was asked, with the raw byte 7F; in the request line
    // further down it is %7F.
    EXPECT_EQ(ask("\x7f"), "\x7f;ARROZ 5KG;990;OFERTA;");
    EXPECT_EQ(ask(""), ";ARROZ 5KG;990;OFERTA;");
    ASSERT_EQ(server.requests().size(), 3u);
    const std::string& head = server.requests()[0];
    EXPECT_EQ(firstLine(head), "GET /consultarphp.php/consultarphp.php?CODIGO=123 HTTP/1.1")
        << head;
    EXPECT_NE(head.find("\r\nAccept: text/html, */*\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos)
        << head;
    EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
    EXPECT_EQ(firstLine(server.requests()[1]),
              "GET /consultarphp.php/consultarphp.php?CODIGO=%7F HTTP/1.1");
    EXPECT_EQ(firstLine(server.requests()[2]),
              "GET /consultarphp.php/consultarphp.php?CODIGO= HTTP/1.1");
}

TEST_F(Web, PagesAreReadInTheirCharset) {
    struct Case {
        const char* name;
        QByteArray headers;
        QByteArray body;
        std::string moeda;
        std::string answer;
    };
    // An answer here has four fields, unlike the bare parser's string: a page without markers
    // gives "123;;;;" and not "123;". Missing values are filled up with empty ones at the end.
    const Case cases[] = {
        {"Utf8NotFound", "Content-Type: text/html; charset=UTF-8\r\n", "N\xC3\x83O LOCALIZADO",
         "R$", ""},
        {"Cp1252NotFound", "Content-Type: text/html\r\n", "N\xC3O LOCALIZADO", "R$", ""},
        {"NoContentType", "", "n\xC3O cadastrado", "R$", ""},
        {"Utf8FoundConverted", "Content-Type: text/html;charset=utf-8\r\n",
         "WResp02(P\xC3\x83O)WResp03(R$ 1,00)", "R$", "123;P\xC3O; 1,00;;"},
        {"EmptyCurrencyKeepsRS", "Content-Type: text/html\r\n", "WResp02(A)WResp03(R$ 1,00)", "",
         "123;A;R$ 1,00;;"},
        {"NoMarker", "Content-Type: text/html\r\n", "<html></html>", "R$", "123;;;;"},
        {"EmptyBody", "Content-Type: text/html\r\n", "", "R$", "123;;;;"},
    };
    for (const Case& c : cases) {
        HttpTestServer server(
            [&c](const std::string&) { return HttpTestServer::Page(c.body, "200 OK", c.headers); });
        settings.URL = server.base();
        settings.Moeda = c.moeda;
        const search::Answer answer = ask("123");
        EXPECT_EQ(answer, c.answer) << c.name;
        // The text alone would not do: callers also go by the outcome, and an empty text has to go
        // with NotFound.
        EXPECT_EQ(answer.outcome,
                  c.answer.empty() ? search::Outcome::NotFound : search::Outcome::Found)
            << c.name << ": a page without a not-found word is a product";
    }
}

TEST_F(Web, EveryFailureGivesTheFailureAnswer) {
    // Listening on port 0 takes a free port. Closing it again leaves an address where nobody
    // listens, so the connection is refused at once.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
    closed.close();

    // Promises 1000 bytes and sends 17. The part that arrives holds a complete description, so a
    // search that parsed what it had would wrongly answer ARROZ.
    const QByteArray half = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nWResp02(ARROZ)WRe";
    struct Case {
        const char* name;
        HttpTestServer::Handler handler; // empty: url is used as it is
        std::string url;
    };
    const Case cases[] = {
        {"NotFound404",
         [](const std::string&) { return HttpTestServer::Page(WorkedPage, "404 Not Found"); }, ""},
        {"ServerError500",
         [](const std::string&) {
             // The body is a page that would parse as a product: the status has to decide before
             // the text is looked at.
             return HttpTestServer::Page(WorkedPage, "500 Internal Server Error");
         },
         ""},
        {"RefusedPort", {}, refused},
        {"UnresolvableHost", {}, "http://nonexistent.invalid/"},
        {"NoUrlConfigured", {}, ""},
        {"AcceptsAndNeverAnswers", [](const std::string&) { return HttpTestServer::Hang(); }, ""},
        {"HalfPageThenHangs",
         [&half](const std::string&) {
             // The connection stays open here, so the time limit ends the wait; in the next case
             // the close itself shows that the page is cut short.
             return HttpTestServer::Reply{half, false};
         },
         ""},
        {"HalfPageThenCloses",
         [&half](const std::string&) {
             return HttpTestServer::Reply{half, true};
         },
         ""},
        {"GarbageStatusLine",
         [](const std::string&) {
             return HttpTestServer::Reply{"NONSENSE\r\n\r\n", true};
         },
         ""},
    };
    for (const Case& c : cases) {
        // Declared outside the condition so that the server lives until the search has been
        // answered.
        std::unique_ptr<HttpTestServer> server;
        settings.URL = c.url;
        if (c.handler) {
            server = std::make_unique<HttpTestServer>(c.handler);
            settings.URL = server->base();
        }
        const search::Answer answer = ask("123");
        EXPECT_EQ(answer, Failed) << c.name;
        // A failure must not pass for a product, though its text is shaped like one with "Failed
        // Connection" as the description.
        EXPECT_EQ(answer.outcome, search::Outcome::Failed) << c.name;
    }
}

TEST_F(Web, CookiesLastForTheLifeOfTheSearch) {
    HttpTestServer server([](const std::string& head) {
        // The page tells whether the cookie came back: NEW to a request without it, KNOWN to one
        // that carries it.
        if (head.find("Cookie: sessao=42") == std::string::npos) {
            return HttpTestServer::Page(
                "WResp02(NEW)", "200 OK",
                "Content-Type: text/html\r\nSet-Cookie: sessao=42; Path=/\r\n");
        }
        return HttpTestServer::Page("WResp02(KNOWN)");
    });
    settings.URL = server.base();
    EXPECT_EQ(ask("1"), "1;NEW;;;");
    // The slot picks the connection pool; the jar is the same for every slot.
    const auto calls = start(5, "2");
    ASSERT_TRUE(WaitUntil([&] { return !calls->answers.empty(); }));
    EXPECT_EQ(calls->answers.front(), "2;KNOWN;;;");
}

TEST_F(Web, OnlyTheNewestRequestOfASlotAnswers) {
    HttpTestServer server([](const std::string& head) {
        // The space after the code is the one before "HTTP/1.1" in the request line. With it the
        // whole code is matched, not the start of a longer one such as 1110.
        if (head.find("CODIGO=111 ") != std::string::npos) {
            return HttpTestServer::Hang();
        }
        return HttpTestServer::Page("WResp02(SECOND)");
    });
    settings.URL = server.base();
    const auto older = start(3, "111");
    // The same code on another slot: a newer code replaces by slot, not by code, so this request
    // must live on until its own limit.
    const auto other = start(4, "111");
    const auto newer = start(3, "222");
    const auto forgotten = start(6, "222");
    // Nothing follows on slot 6, so Forget alone has to silence a request that the server would
    // answer at once.
    web.Forget(6);
    ASSERT_TRUE(WaitUntil([&] { return !newer->answers.empty(); }));
    // Past the time limit: the other slot's hanging request fails, the superseded and the
    // forgotten ones stay silent.
    ASSERT_TRUE(WaitUntil([&] { return !other->answers.empty(); }, 5000));
    // The older request on slot 3 was started with the same limit, so a failure answer of its own
    // would have come by the end of this wait.
    Pump(300);
    ASSERT_EQ(newer->answers.size(), 1u);
    EXPECT_EQ(newer->answers[0], "222;SECOND;;;");
    ASSERT_EQ(other->answers.size(), 1u);
    EXPECT_EQ(other->answers[0], "111;Failed Connection;;;");
    EXPECT_TRUE(older->answers.empty());
    EXPECT_TRUE(forgotten->answers.empty());
}

// A slot has one request in flight at a time. Codes that come meanwhile wait, each replacing
// the one before (never requested); the newest is requested once the request in flight
// ended, on the same connection, and the older answer is dropped.
TEST_F(Web, CodesWaitForTheSlotsRequestInFlight) {
    // What happens while 111 is in flight; ask(code) searches code on slot 3, recording
    // its answer with the older ones'.
    using Ask = std::function<void(const std::string& code)>;
    struct Case {
        const char* name;
        // Gets the search itself besides ask, because Forget is called on it directly.
        std::function<void(WebSearch&, const Ask&)> meanwhile;
    };
    const Case cases[] = {
        {"NewerCodes",
         [](WebSearch&, const Ask& ask) {
             ask("222");
             ask("333");
         }},
        {"ForgottenThenANewerCode",
         [](WebSearch& search, const Ask& ask) {
             search.Forget(3);
             ask("333");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([](const std::string& head) {
            if (head.find("CODIGO=111 ") != std::string::npos) {
                // The reply is kept back until release(), so the test decides when the request in
                // flight ends.
                return HttpTestServer::Held(HttpTestServer::KeptPage("WResp02(OLD)"));
            }
            return HttpTestServer::KeptPage("WResp02(NEW)");
        });
        settings.URL = server.base();
        std::vector<std::string> answered;
        const Ask ask = [&](const std::string& code) {
            web.Search(3, code, [&](const search::Answer& a) { answered.push_back(a.code); });
        };
        ask("111");
        // From here on 111 is known to be at the server. Asked earlier, the codes below might
        // replace it before it was sent.
        ASSERT_TRUE(WaitUntil([&] { return server.held() == 1; }));
        c.meanwhile(web, ask);
        std::optional<search::Answer> newest;
        web.Search(3, "444", [&](const search::Answer& a) { newest = a; });
        // Kept short on purpose: past SupersededGraceMs the held request would be aborted and the
        // new code would go out on a second connection.
        Pump(20);
        EXPECT_EQ(server.requests().size(), 1u) << "requested while the slot's request runs";
        server.release();
        ASSERT_TRUE(WaitUntil([&] { return newest.has_value(); }));
        Pump(20);
        EXPECT_EQ(*newest, "444;NEW;;;");
        EXPECT_TRUE(answered.empty()) << answered.front();
        // One "open" shows that the connection was used again, and 222 and 333 do not appear
        // because they were replaced or forgotten while waiting. The request for 444 comes after
        // the reply to 111, not beside it.
        const std::vector<std::string> events = {
            "open 1", "request 1 /consultarphp.php?CODIGO=111", "reply 1",
            "request 1 /consultarphp.php?CODIGO=444", "reply 1"};
        EXPECT_EQ(server.events(), events);
    }
}

// A superseded or forgotten request that still runs after a moment is aborted (its
// connection closed), long before its time limit: the slot's newest code goes ahead.
TEST_F(Web, AHangingSupersededRequestIsAbortedForTheNewest) {
    // Far beyond the waits of this test, so that a request which ends here was aborted and did not
    // run into its limit.
    settings.TempoLimite = 30;
    struct Case {
        const char* name;
        const char* newer; // nullptr: only forgotten
    };
    for (const Case& c : {Case{"Superseded", "222"}, Case{"Forgotten", nullptr}}) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([](const std::string& head) {
            if (head.find("CODIGO=111 ") != std::string::npos) {
                return HttpTestServer::Hang();
            }
            return HttpTestServer::KeptPage("WResp02(NEW)");
        });
        settings.URL = server.base();
        const auto older = start(3, "111");
        ASSERT_TRUE(WaitUntil([&] { return server.requests().size() == 1; }));
        // Stays null in the forgotten case, and the checks below use that to tell the two apart.
        std::shared_ptr<Calls> newer;
        if (c.newer != nullptr) {
            newer = start(3, c.newer);
        } else {
            web.Forget(3);
        }
        // Half the grace time: the old request must still be running and the new code still
        // waiting.
        Pump(WebSearch::SupersededGraceMs / 2);
        EXPECT_EQ(server.requests().size(), 1u) << "the request in flight is given a moment";
        // With a newer code one connection is open both before and after the abort, so the answer
        // and the count of connections below show the change. When the code was just forgotten, no
        // connection may stay open.
        ASSERT_TRUE(WaitUntil([&] { return server.open() == (newer ? 1 : 0); }, 3000));
        if (newer) {
            ASSERT_TRUE(WaitUntil([&] { return !newer->answers.empty(); }, 3000));
            EXPECT_EQ(newer->answers.front(), "222;NEW;;;");
            // Counts the connections made in all: the hanging one cannot carry another request, so
            // the new code needs its own.
            EXPECT_EQ(server.connections(), 2);
        }
        Pump(50);
        EXPECT_TRUE(older->answers.empty());
    }
}

// A terminal that floods one code after another: one request at a time on one connection,
// never a code older than one answered before, and the last code answered.
TEST_F(Web, AFloodOfCodesCostsOneRequestAtATime) {
    HttpTestServer server([](const std::string& head) {
        // Skips the 7 characters of "CODIGO=". The codes run from 1000 to 1299, so 4 characters
        // are the whole code, and sending it back as the description ties each answer to its
        // request.
        const std::size_t at = head.find("CODIGO=") + 7;
        return HttpTestServer::KeptPage("WResp02(" + QByteArray::fromStdString(head.substr(at, 4)) +
                                        ")");
    });
    settings.URL = server.base();
    constexpr int Codes = 300;
    std::vector<int> answered;
    for (int i = 1000; i < 1000 + Codes; ++i) {
        web.Search(0, std::to_string(i), [&answered, i](const search::Answer& a) {
            EXPECT_EQ(a.description, std::to_string(i));
            answered.push_back(i);
        });
        // Lets some requests and replies through between the codes, so that the flood meets the
        // slot in flight, waiting and idle.
        QCoreApplication::processEvents();
    }
    // The last code has nothing newer to replace it, so its answer marks the end of the flood.
    ASSERT_TRUE(
        WaitUntil([&] { return !answered.empty() && answered.back() == 1000 + Codes - 1; }));
    Pump(50);
    // Sorted and, by the next check, without equal neighbours: the answered codes strictly rise,
    // so none is answered twice or after a newer one.
    EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    EXPECT_EQ(std::adjacent_find(answered.begin(), answered.end()), answered.end());
    EXPECT_EQ(server.connections(), 1);
    // Fewer requests than codes: those replaced while they waited cost the server nothing.
    EXPECT_LT(server.requests().size(), static_cast<std::size_t>(Codes));
    // The search's own count has to agree with the server's, so no request was started that the
    // server did not see.
    EXPECT_EQ(web.requestsStarted(), server.requests().size());
    // Each request is answered before the next one comes.
    std::string kinds;
    // Keeps the first word of each event: "request 1 /consultarphp.php?CODIGO=1000" becomes
    // "request ". Two requests in a row would then show that one was sent before the other's
    // reply.
    for (const std::string& event : server.events()) {
        kinds += event.substr(0, event.find(' ')) + " ";
    }
    std::string expected = "open ";
    for (std::size_t i = 0; i < server.requests().size(); ++i) {
        expected += "request reply ";
    }
    EXPECT_EQ(kinds, expected);
}

TEST_F(Web, LookupWaitsForTheWebAnswer) {
    HttpTestServer server([](const std::string& head) {
        if (head.find("CODIGO=9 ") != std::string::npos) {
            return HttpTestServer::Hang();
        }
        return HttpTestServer::Page(WorkedPage);
    });
    settings.URL = server.base();
    // Several values lead to the web search, not just 2. Lookup returns the answer itself, where
    // Search hands it to a function.
    for (std::uint8_t system : {2, 4, 255}) { // 3 is the database search
        settings.Sistema_Pesquisa = system;
        SearchSystems search(settings);
        EXPECT_EQ(search.Lookup("123"), "123;ARROZ 5KG;990;OFERTA;") << int(system);
    }
    // The setting is still 255 from the last round, which is a web search too; code 9 then waits
    // out the limit of one second.
    SearchSystems search(settings);
    EXPECT_EQ(search.Lookup("9"), "9;Failed Connection;;;");
}

// A setting of millions of seconds is a day, counted without overflow: a server that never
// answers is not failed within moments.
TEST_F(Web, AHugeTimeLimitIsBoundedNotOverflowed) {
    HttpTestServer server([](const std::string&) { return HttpTestServer::Hang(); });
    settings.URL = server.base();
    // In 32-bit milliseconds these would wrap: 3000000 s to a negative number, 4294968 s to 704 ms
    // (4294968000 less 4294967296) and INT_MAX to -1000. A wrapped limit would be over at once or
    // within the wait below.
    for (int limit : {3000000, 4294968, INT_MAX}) {
        settings.TempoLimite = limit;
        const auto calls = start(1, "123");
        // Longer than the 704 ms that the second value would wrap to.
        Pump(1500);
        EXPECT_TRUE(calls->answers.empty()) << limit;
        // Drops the request that is still hanging, so that it cannot answer while the next limit
        // is tried on the same slot.
        web.Forget(1);
    }
}

// Requests started at different moments against a silent server each fail no sooner than
// the limit after they started (a coarse timer may fire 5 % early).
TEST_F(Web, TheLimitNeverFiresBeforeItHasPassed) {
    HttpTestServer server([](const std::string&) { return HttpTestServer::Hang(); });
    settings.URL = server.base();
    // At 2 seconds, 5 % early is 100 ms, which a clock counting milliseconds shows plainly.
    settings.TempoLimite = 2;
    constexpr int Requests = 8;
    QElapsedTimer clock;
    clock.start();
    // -1 marks a request that has not been answered; the wait below ends when none is left.
    std::vector<qint64> askedAt(Requests), answeredAt(Requests, -1);
    for (int i = 0; i < Requests; ++i) {
        askedAt[i] = clock.elapsed();
        // Each request has its own slot, since on a shared one they would replace one another.
        web.Search(i, "123", [&answeredAt, &clock, i](const search::Answer&) {
            answeredAt[i] = clock.elapsed();
        });
        // Spreads the starts over about a second, as how early a coarse timer fires depends on the
        // moment it was started.
        Pump(130);
    }
    ASSERT_TRUE(
        WaitUntil([&] { return std::count(answeredAt.begin(), answeredAt.end(), -1) == 0; }, 5000));
    for (int i = 0; i < Requests; ++i) {
        EXPECT_GE(answeredAt[i] - askedAt[i], 2000) << "request " << i;
    }
}

// A server that keeps sending (headers without end, a body past a megabyte with or without
// a length, chunks without end) gets the failure answer, at once when a bound is passed or
// at the limit when it drips slowly; its connection is closed then, and nothing more read.
TEST_F(Web, EndlessAnswersFailAndTheirConnectionIsClosed) {
    // 102 bytes with its line end, so some 640 of these lines pass 64 KB. Dripped one per 50 ms
    // they come to about 2 KB in a second, far below that bound, and the time limit has to end the
    // answer.
    const QByteArray line = "X-Filler: " + QByteArray(90, 'a') + "\r\n";
    // 16384 bytes are 4000 in hexadecimal, the size written before each chunk of the last case.
    // The two have to change together.
    const QByteArray block(16384, 'a');
    struct Case {
        const char* name;
        QByteArray prefix;
        QByteArray filler;
        // The pause between two fillers; 0 sends them without one.
        int dripMs;
        // 30 seconds lie beyond what ask waits for, so in those cases the failure has to come from
        // a size bound.
        int limitSeconds;
    };
    const Case cases[] = {
        {"HeadersDripping", "HTTP/1.1 200 OK\r\n", line, 50, 1},
        {"HeadersPast64KB", "HTTP/1.1 200 OK\r\n", line, 0, 30},
        {"GigabyteBody", "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", block, 0, 30},
        {"BodyWithoutLength", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", block, 0, 30},
        {"EndlessChunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "4000\r\n" + block + "\r\n", 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.prefix, c.filler, c.dripMs);
        settings.URL = server.base();
        settings.TempoLimite = c.limitSeconds;
        // Read before the request starts, so the time measured is not shorter than the request's
        // own.
        const qint64 asked = server.now();
        EXPECT_EQ(ask("123"), Failed); // within 5 s: at once for a 30 s limit
        if (c.dripMs > 0) {
            EXPECT_GE(server.now() - asked, c.limitSeconds * 1000);
        }
        EXPECT_TRUE(WaitUntil([&] { return server.open() == 0; }, 1000)) << "still open";
        // Read once the connection is closed, so the count is final and can be compared again
        // after the pause.
        const qint64 written = server.written();
        // Well above the one megabyte bound, because the server also counts bytes that were
        // written but not yet read by the search.
        EXPECT_LT(written, 8 * 1024 * 1024) << "read far past the bounds";
        Pump(200);
        EXPECT_EQ(server.written(), written);
    }
}

// A page of exactly a megabyte is read, whatever marks its end; one byte more fails.
TEST_F(Web, APageOfAMegabyteIsReadAndOneByteMoreIsNot) {
    constexpr qsizetype Megabyte = 1024 * 1024;
    for (const qsizetype size : {Megabyte, Megabyte + 1}) {
        // The marker and its value take 15 bytes and spaces fill the rest, so the body has exactly
        // the wanted size and still parses.
        const QByteArray body = "WResp02(GRANDE)" + QByteArray(size - 15, ' ');
        QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // A megabyte is 1048576 bytes: ten chunks of 100000 and one of 48576. The chunk sizes and
        // line ends come on top, and this reply is still read, so the bound counts the page and
        // not its framing.
        for (qsizetype at = 0; at < body.size(); at += 100000) {
            const QByteArray part = body.mid(at, 100000);
            chunked += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        chunked += "0\r\n\r\n";
        // The same page, its end marked by the helper's own headers, by the close of the
        // connection and by the empty last chunk.
        const HttpTestServer::Reply replies[] = {
            HttpTestServer::Page(body),
            {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, true},
            {chunked, true},
        };
        for (const HttpTestServer::Reply& reply : replies) {
            HttpTestServer server([&reply](const std::string&) { return reply; });
            settings.URL = server.base();
            EXPECT_EQ(ask("123"), size == Megabyte ? "123;GRANDE;;;" : Failed)
                << size << " bytes: " << reply.bytes.left(60).toStdString();
        }
    }
}

// The Cookie header of a request head, empty when it has none.
std::string CookieHeader(const std::string& head) {
    // Starting with the line break ties the match to the beginning of a header line.
    const std::size_t at = head.find("\r\nCookie: ");
    if (at == std::string::npos) {
        return {};
    }
    // Skips the 10 characters of the line break and "Cookie: ".
    const std::size_t from = at + 10;
    return head.substr(from, head.find("\r\n", from) - from);
}

// A server that sets a new cookie with every answer: every request carries the newest
// cookies of the host, at most 16 KB of them and at most 50, the oldest gone first.
TEST_F(Web, TheCookieJarKeepsTheNewestCookiesOfAHost) {
    struct Case {
        const char* name;
        int valueBytes;
        int answers;
        std::size_t kept;
    };
    // Four cookies of about 4003 bytes make some 16012, within 16 KB (16384), and a fifth would
    // pass it. The one-byte cookies stay far below that size, so there the bound of 50 decides.
    for (const Case& c : {Case{"LargeCookies", 4000, 40, 4}, Case{"ManyCookies", 1, 60, 50}}) {
        SCOPED_TRACE(c.name);
        // A search of its own for each case, so that its jar starts empty.
        WebSearch search(settings);
        int served = 0;
        std::string lastCookies;
        HttpTestServer server([&](const std::string& head) {
            // Overwritten by each request, so after the loop it holds what the last one carried.
            lastCookies = CookieHeader(head);
            // Counted before the cookie is named: request 1 is answered with c1, and request n can
            // carry cookies up to c(n-1).
            ++served;
            return HttpTestServer::Page("WResp02(X)", "200 OK",
                                        "Content-Type: text/html\r\nSet-Cookie: c" +
                                            QByteArray::number(served) + "=" +
                                            QByteArray(c.valueBytes, 'v') + "; Path=/\r\n");
        });
        settings.URL = server.base();
        for (int i = 0; i < c.answers; ++i) {
            std::optional<search::Answer> answer;
            search.Search(0, "1", [&answer](const search::Answer& a) { answer = a; });
            // The next request starts after this answer has come, so the cookie it set is already
            // in the jar.
            ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
            ASSERT_EQ(answer->outcome, search::Outcome::Found);
            ASSERT_EQ(answer->description, "X");
        }
        // The last request carried the cookies of the answers before it, newest kept.
        const std::size_t count = std::count(lastCookies.begin(), lastCookies.end(), '=');
        EXPECT_EQ(count, c.kept);
        // The 16 KB are counted without the "; " between cookies, hence two more bytes for each.
        EXPECT_LE(lastCookies.size(), 16u * 1024 + 2 * c.kept);
        const int newest = c.answers - 1;
        // With 40 answers and 4 kept the last request carries c36 to c39, and c35 is gone; with 60
        // and 50 it carries c10 to c59, and c9 is gone.
        const int oldestKept = newest - static_cast<int>(c.kept) + 1;
        EXPECT_NE(lastCookies.find("c" + std::to_string(newest) + "="), std::string::npos)
            << lastCookies.substr(0, 200);
        EXPECT_NE(lastCookies.find("c" + std::to_string(oldestKept) + "="), std::string::npos);
        EXPECT_EQ(lastCookies.find("c" + std::to_string(oldestKept - 1) + "="), std::string::npos);
    }
}

} // namespace
