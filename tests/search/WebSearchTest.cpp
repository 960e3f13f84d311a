#include "search/WebSearch.h"
#include "HttpTestServer.h"
#include "search/SearchSystems.h"
#include "support/AnswerText.h"
#include "support/Loopback.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr const char* Failed = "123;Failed Connection;;;";
const QByteArray WorkedPage = "<html>WResp02(ARROZ 5KG)WResp03(990)WResp04(OFERTA)</html>";

// What a search handed back: every call of its answered function.
struct Calls {
    std::vector<search::Answer> answers;
};

struct Web : ::testing::Test {
    Web() {
        settings.Sistema_Pesquisa = 2;
        settings.Arquivo = "consultarphp.php";
        settings.Recurso = "?CODIGO=";
        settings.Moeda = "R$";
        settings.TempoLimite = 1;
    }
    std::shared_ptr<Calls> start(int slot, const std::string& code) {
        auto calls = std::make_shared<Calls>();
        web.Search(slot, code, [calls](const search::Answer& a) { calls->answers.push_back(a); });
        return calls;
    }
    // The single answer of a search of code on slot 0; "<none>" when none came.
    search::Answer ask(const std::string& code) {
        const auto calls = start(0, code);
        EXPECT_TRUE(calls->answers.empty()) << "answered inside the call";
        WaitUntil([&] { return !calls->answers.empty(); }, 5000);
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
        EXPECT_EQ(answer.outcome,
                  c.answer.empty() ? search::Outcome::NotFound : search::Outcome::Found)
            << c.name << ": a page without a not-found word is a product";
    }
}

TEST_F(Web, EveryFailureGivesTheFailureAnswer) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
    closed.close();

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
             return HttpTestServer::Page(WorkedPage, "500 Internal Server Error");
         },
         ""},
        {"RefusedPort", {}, refused},
        {"UnresolvableHost", {}, "http://nonexistent.invalid/"},
        {"NoUrlConfigured", {}, ""},
        {"AcceptsAndNeverAnswers", [](const std::string&) { return HttpTestServer::Hang(); }, ""},
        {"HalfPageThenHangs",
         [&half](const std::string&) {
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
        std::unique_ptr<HttpTestServer> server;
        settings.URL = c.url;
        if (c.handler) {
            server = std::make_unique<HttpTestServer>(c.handler);
            settings.URL = server->base();
        }
        const search::Answer answer = ask("123");
        EXPECT_EQ(answer, Failed) << c.name;
        EXPECT_EQ(answer.outcome, search::Outcome::Failed) << c.name;
    }
}

TEST_F(Web, CookiesLastForTheLifeOfTheSearch) {
    HttpTestServer server([](const std::string& head) {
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
        if (head.find("CODIGO=111 ") != std::string::npos) {
            return HttpTestServer::Hang();
        }
        return HttpTestServer::Page("WResp02(SECOND)");
    });
    settings.URL = server.base();
    const auto older = start(3, "111");
    const auto other = start(4, "111");
    const auto newer = start(3, "222");
    const auto forgotten = start(6, "222");
    web.Forget(6);
    ASSERT_TRUE(WaitUntil([&] { return !newer->answers.empty(); }));
    // Past the time limit: the other slot's hanging request fails, the superseded and the
    // forgotten ones stay silent.
    ASSERT_TRUE(WaitUntil([&] { return !other->answers.empty(); }, 5000));
    Pump(300);
    ASSERT_EQ(newer->answers.size(), 1u);
    EXPECT_EQ(newer->answers[0], "222;SECOND;;;");
    ASSERT_EQ(other->answers.size(), 1u);
    EXPECT_EQ(other->answers[0], "111;Failed Connection;;;");
    EXPECT_TRUE(older->answers.empty());
    EXPECT_TRUE(forgotten->answers.empty());
}

TEST_F(Web, LookupWaitsForTheWebAnswer) {
    HttpTestServer server([](const std::string& head) {
        if (head.find("CODIGO=9 ") != std::string::npos) {
            return HttpTestServer::Hang();
        }
        return HttpTestServer::Page(WorkedPage);
    });
    settings.URL = server.base();
    for (std::uint8_t system : {2, 4, 255}) { // 3 is the database search
        settings.Sistema_Pesquisa = system;
        SearchSystems search(settings);
        EXPECT_EQ(search.Lookup("123"), "123;ARROZ 5KG;990;OFERTA;") << int(system);
    }
    SearchSystems search(settings);
    EXPECT_EQ(search.Lookup("9"), "9;Failed Connection;;;");
}

} // namespace
