/*
 * Runs a web console on a live service and talks to it over loopback with hand-written HTTP,
 * checking who is let in, that requests change nothing on disk, what the pages and metrics report,
 * and where connections and requests are cut off. The ConsoleTest fixture sets up a service with a
 * one-product table and a console on top of it; Terminal adds a price terminal, and Request sends
 * one request and polls Parse until the response is whole. Clients choose their own 127.0.0.n
 * source address, which lets one machine play both allowed and foreign callers. A few tests call
 * the access and metrics code directly, without a connection.
 */
#include "console/WebConsole.h"
#include "console/ConsoleAccess.h"
#include "console/ConsoleMetrics.h"
#include "screens/BitmapCommand.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

// The number of bytes taken from a terminal after each code it sends. They must be taken in full,
// or the rest would be read as the start of the next answer.
constexpr int Screen = 1053;
// The near misses in the Access cases are spelled out by hand from this value, so they must change
// with it.
const std::string Token = "k7-Zq9";

// A status of 0 means the response has not arrived whole, even when some headers are already
// filled in.
struct Response {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// Reads one response from bytes: the status line, the headers, Content-Length bytes of body.
// Empty (status 0) until it is whole.
Response Parse(const QByteArray& bytes) {
    Response r;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) {
        return r;
    }
    // Splitting at LF leaves a CR at the end of each line, which the trimmed() calls below remove.
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    // "HTTP/1.1 200 OK" splits into three words, of which the second is the status.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The first colon ends the name; a value may hold further colons of its own.
        const qsizetype colon = lines[i].indexOf(':');
        r.headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
            lines[i].mid(colon + 1).trimmed().toStdString();
    }
    // A response read here must carry Content-Length: a missing header yields an empty string, on
    // which stoll throws.
    const auto length = static_cast<qsizetype>(std::stoll(r.headers["content-length"]));
    // The 4 is the blank line's CR LF CR LF. With the headers ending at 60 and a length of 10, the
    // response is whole from 74 bytes on.
    if (bytes.size() < end + 4 + length) {
        return r;
    }
    r.body = bytes.mid(end + 4, length).toStdString();
    // Set only once the body is complete, because callers poll until the status is no longer 0.
    r.status = first.value(1).toInt();
    return r;
}

// The name must be given in lower case, as Parse stores it. A missing header and an empty one both
// give "".
std::string Header(const Response& r, const std::string& name) {
    const auto found = r.headers.find(name);
    return found == r.headers.end() ? std::string() : found->second;
}

// Sends one request on a connection of its own, from the given local address, and returns the
// parsed response. If none arrives in time the status stays 0, which matches no status a test
// expects.
Response Request(quint16 port, const std::string& path, const QString& from = "127.0.0.1",
                 const std::string& method = "GET", const std::string& headers = "") {
    LoopbackClient client(from, port);
    EXPECT_TRUE(client.connected());
    // The machine's address as the Host, unless the headers name one of their own.
    const std::string host = headers.rfind("Host:", 0) == 0 ? "" : "Host: 127.0.0.1\r\n";
    client.send(method + " " + path + " HTTP/1.1\r\n" + host + headers + "\r\n");
    Response r;
    // Parses everything received so far on each poll, so a response that comes in pieces needs no
    // state between polls.
    WaitUntil([&] { return (r = Parse(client.received())).status != 0; });
    return r;
}

std::string TableIni(TempFolder& f) {
    f.write("produtos.txt", "7891;ARROZ TIPO 1 5KG;1990;OFERTA\r\n");
    return "[Programa]\r\nPorta=" + FreePortText() +
           "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + f.file("produtos.txt") +
           "\r\n[Mensagem]\r\nConsulta=30\r\nStandby=30\r\n" +
           "[Console]\r\nPorta=" + FreePortText() + "\r\nToken=" + Token + "\r\n";
}

// A service on a product table with its console on a free port.
struct ConsoleTest : ::testing::Test {
    // The callback stands in for the program's status sentence, and its text comes back in
    // /api/status.
    ConsoleTest()
        : t("", [](TempFolder& f) { f.write("Configuracao.ini", TableIni(f)); }),
          console(*t.service, [] { return QStringLiteral("Listening on port 1, test"); }) {}
    quint16 port() const { return console.listeningPort(); }

    // A terminal from 127.0.0.n that read its greeting.
    std::unique_ptr<LoopbackClient> Terminal(int n) {
        // The number becomes the last part of the source address, so a test can recognise its
        // terminal in the status and the log.
        auto terminal =
            std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.%1").arg(n), t.port());
        // The greeting has to be read off first, or its 29 bytes would be taken as the beginning
        // of the first answer.
        EXPECT_EQ(terminal->take(29).size(), 29u);
        t.service->StopStandby();
        return terminal;
    }

    // Declared before the console, which is built from its service: members are built in this
    // order and destroyed in reverse, so the service outlives the console.
    TestService t;
    WebConsole console;
};

// One caller and the HTTP status it must get. The path and headers are strings because some are
// put together from Token.
struct AccessCase {
    const char* name;
    const char* from;
    std::string path;
    std::string headers;
    int status;
};

// Lets GoogleTest print a case by its name instead of its raw bytes. It is found through the
// type's namespace, so it must stay in the same one.
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

struct Access : ConsoleTest, ::testing::WithParamInterface<AccessCase> {};

TEST_P(Access, OutsidePermitidosOnlyWithTheToken) {
    // Without a listening console the cases would fail on status 0, which says nothing about
    // access.
    ASSERT_TRUE(console.isListening());
    const AccessCase& c = GetParam();
    EXPECT_EQ(Request(port(), c.path, c.from, "GET", c.headers).status, c.status);
}

// An address outside the list gets 403 even for a path that does not exist, so the answer does not
// tell which paths there are. An allowed address must also name this machine in its Host, where
// the port does not matter: 8081 passes although the console is on another one. A valid token is
// enough by itself, under a foreign name too. The last argument turns each case's name into a test
// name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Access,
    ::testing::Values(
        AccessCase{"AllowedAddress", "127.0.0.1", "/api/status", "", 200},
        AccessCase{"OtherAddress", "127.0.0.2", "/api/status", "", 403},
        AccessCase{"OtherAddressEveryPath", "127.0.0.2", "/", "", 403},
        AccessCase{"OtherAddressMetrics", "127.0.0.2", "/metrics", "", 403},
        AccessCase{"OtherAddressUnknownPath", "127.0.0.2", "/nothing", "", 403},
        AccessCase{"BearerToken", "127.0.0.2", "/api/status",
                   "Authorization: Bearer " + Token + "\r\n", 200},
        AccessCase{"QueryToken", "127.0.0.2", "/metrics?token=" + Token, "", 200},
        AccessCase{"WrongToken", "127.0.0.2", "/api/status?token=k7-Zq8", "", 403},
        AccessCase{"TokenPrefix", "127.0.0.2", "/api/status?token=k7-Zq", "", 403},
        AccessCase{"TokenLonger", "127.0.0.2", "/api/status?token=" + Token + "9", "", 403},
        AccessCase{"OtherScheme", "127.0.0.2", "/api/status",
                   "Authorization: Basic " + Token + "\r\n", 403},
        // A page of another site that a browser here reaches through a name
        // pointed at this machine (DNS rebinding) comes from an allowed address.
        AccessCase{"AllowedAddressUnderAForeignName", "127.0.0.1", "/api/status",
                   "Host: prices.example.com\r\n", 403},
        AccessCase{"AllowedAddressUnderAForeignNameMetrics", "127.0.0.1", "/metrics",
                   "Host: prices.example.com:8081\r\n", 403},
        AccessCase{"AllowedAddressAsLocalhost", "127.0.0.1", "/api/status",
                   "Host: localhost:8081\r\n", 200},
        AccessCase{"ForeignNameWithTheToken", "127.0.0.1", "/api/status",
                   "Host: prices.example.com\r\nAuthorization: Bearer " + Token + "\r\n", 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleAccess, TokensAndAddresses) {
    EXPECT_TRUE(console::TokensEqual("abc", "abc"));
    EXPECT_FALSE(console::TokensEqual("abc", "abd"));
    EXPECT_FALSE(console::TokensEqual("abc", "abcabc")) << "a repetition is no match";
    EXPECT_FALSE(console::TokensEqual("abc", ""));
    EXPECT_FALSE(console::TokensEqual("", "")) << "no token set lets nobody in";
    // Of the five pieces between commas, the empty one and "nonsense" fall out and the spaces
    // around the others are trimmed, which leaves three addresses.
    const auto allowed = console::ParseAllowed(" 10.0.0.5 ,,nonsense, 127.0.0.1,::1");
    ASSERT_EQ(allowed.size(), 3u);
    // An IPv4 caller on a socket that also takes IPv6 appears in this mapped form and must match
    // the plain IPv4 entry.
    EXPECT_TRUE(console::IsAllowed(QHostAddress("::ffff:10.0.0.5"), allowed));
    EXPECT_TRUE(console::IsAllowed(QHostAddress("::1"), allowed));
    EXPECT_FALSE(console::IsAllowed(QHostAddress("10.0.0.6"), allowed));
    // The words left out are named (the configuration window refuses a list with any), the
    // empty one between two commas is not.
    std::vector<std::string> leftOut;
    console::ParseAllowed(" 10.0.0.5 ,,nonsense, 10.0.0.256,::1", &leftOut);
    EXPECT_EQ(leftOut, (std::vector<std::string>{"nonsense", "10.0.0.256"}));
}

// An answer falls in the first bucket whose bound it does not pass, to the microsecond: one
// of 1.9 ms is above the 1 ms bound, though whole milliseconds would say 1.
TEST(ConsoleMetricsHistogram, AnswersFallInTheirBucketsToTheMicrosecond) {
    ConsoleMetrics metrics;
    const auto table = settings::SearchSystem::Table;
    // The buckets are cumulative. 999 and 1000 fit under 1 ms, which gives 2; 1001, 1900 and 2000
    // bring the 2 ms bucket to 5; 4999 makes 6 and 5001 makes 7. The 6 s answer passes the highest
    // bound and shows only in +Inf, as the eighth. Together they come to 6,016,900 µs, the
    // 6.016900 of the sum.
    for (const std::int64_t us : {999, 1000, 1001, 1900, 2000, 4999, 5001, 6'000'000}) {
        metrics.Answered(table, search::Outcome::Found, us);
    }
    // The answer total therefore reads 9 while the timed count stays at 8.
    metrics.Answered(table, search::Outcome::Found, -1); // counted, not timed
    const std::string text = metrics.Text({});
    for (const char* sample :
         {"plinvard_answer_seconds_bucket{le=\"0.001\"} 2\n",
          "plinvard_answer_seconds_bucket{le=\"0.002\"} 5\n",
          "plinvard_answer_seconds_bucket{le=\"0.005\"} 6\n",
          "plinvard_answer_seconds_bucket{le=\"0.010\"} 7\n",
          "plinvard_answer_seconds_bucket{le=\"5.000\"} 7\n",
          "plinvard_answer_seconds_bucket{le=\"+Inf\"} 8\n",
          "plinvard_answer_seconds_sum 6.016900\n", "plinvard_answer_seconds_count 8\n",
          "plinvard_answers_total{system=\"table\",outcome=\"found\"} 9\n"}) {
        // The samples include their line end, so a value of 2 cannot be satisfied by one that
        // merely begins with 2.
        EXPECT_NE(text.find(sample), std::string::npos) << sample << "in\n" << text;
    }
}

TEST(ConsoleAccess, HostNamesOfThisMachine) {
    // An address literal, localhost and the machine's own name are accepted in any letter case,
    // with or without a port. The whole host has to match: "127.0.0.1.evil" and "localhost.evil"
    // only begin like one of ours, and "caixa-3.example" is the machine's name with a domain
    // added.
    const struct {
        const char* host;
        bool ours;
    } cases[] = {
        {"127.0.0.1", true},
        {"192.168.0.10:8081", true},
        {"[::1]:8081", true},
        {"[::1]", true},
        {"LocalHost", true},
        {"caixa-3", true},
        {"CAIXA-3:8081", true},
        {"", false},
        {"prices.example.com", false},
        {"caixa-3.example", false},
        {"[::1]x", false},
        {"[nonsense]", false},
        {"localhost.evil", false},
        {"127.0.0.1.evil", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console::NamesThisMachine(c.host, QStringLiteral("caixa-3")), c.ours) << c.host;
    }
    // An unknown machine name must not turn into a match for other names.
    EXPECT_FALSE(console::NamesThisMachine("anything", QString())) << "no host name known";
}

// Without a token in the settings, another address is never served, whatever it sends.
TEST(ConsoleAccessNoToken, AnEmptyTokenLetsNoOtherAddressIn) {
    TestService t("[Console]\r\nPorta=" + FreePortText() +
                  "\r\nPermitidos=127.0.0.1, 127.0.0.3\r\n");
    WebConsole console(*t.service, {});
    ASSERT_TRUE(console.isListening());
    // An empty token sent equals the empty token set, and it still has to be refused.
    EXPECT_EQ(Request(console.listeningPort(), "/api/status?token=", "127.0.0.2").status, 403);
    EXPECT_EQ(Request(console.listeningPort(), "/api/status", "127.0.0.2", "GET",
                      "Authorization: Bearer \r\n")
                  .status,
              403);
    EXPECT_EQ(Request(console.listeningPort(), "/api/status", "127.0.0.3").status, 200)
        << "a second allowed address";
}

// The contents of every file under folder, by path.
std::map<std::string, QByteArray> Snapshot(const std::string& folder) {
    // The values kept are SHA-256 digests, which are enough to tell whether a file changed.
    std::map<std::string, QByteArray> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // SQLite's shared-memory index of the write-ahead log, which every reader of the
        // log writes its read marks into: coordination, not data.
        if (entry.is_regular_file() && !entry.path().string().ends_with("-shm")) {
            QFile file(QString::fromStdString(entry.path().string()));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[entry.path().string()] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
    }
    return files;
}

// Every path, every method, with and without bodies: no file of the folder changes, and
// only GET is answered.
TEST_F(ConsoleTest, NoRequestChangesAFile) {
    auto terminal = Terminal(20);
    // One lookup before the snapshot gives the query log something to write, so that write is over
    // before the files are compared.
    terminal->send("4242\r");
    terminal->take(Screen);
    Pump(1500); // the query log writes its row
    const auto before = Snapshot(t.folder.path());
    // A copy, so that the comparison at the end is with the settings from before the requests.
    const Settings settings = t.service->settings();
    for (const std::string path :
         {"/", "/report", "/console.js", "/report.js", "/console.css", "/api/status",
          "/screen/00.png", "/api/report?days=3", "/report.csv?table=notfound&days=3", "/metrics",
          "/Configuracao.ini", "/../Configuracao.ini"}) {
        for (const std::string method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
            // If any method stored this body as settings, the console would be switched off; the
            // last check, that it still listens, would notice.
            const std::string body = method == "GET" ? "" : "[Console]\r\nAtivo=0\r\n";
            // The body travels inside the headers argument: the blank line before it ends the
            // headers, and Content-Length covers the body's 20 bytes. The CR LF that Request adds
            // comes after them and is not part of the body.
            const Response r =
                Request(port(), path, "127.0.0.1", method,
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            if (method != "GET") {
                EXPECT_EQ(r.status, 405) << method << " " << path;
                // A 405 response has to name the methods that are allowed.
                EXPECT_EQ(Header(r, "allow"), "GET");
            } else {
                EXPECT_TRUE(r.status == 200 || r.status == 404) << path << ": " << r.status;
            }
        }
    }
    Pump(1500); // any write a request had caused would be done by now
    const auto after = Snapshot(t.folder.path());
    // Collects paths instead of failing at the first, so one run lists each file affected. This
    // loop finds new and altered files, the one after it those that disappeared.
    std::string changed;
    for (const auto& [path, hash] : after) {
        const auto was = before.find(path);
        if (was == before.end() || was->second != hash) {
            changed += path + "\n";
        }
    }
    for (const auto& [path, hash] : before) {
        if (after.count(path) == 0) {
            changed += path + " (gone)\n";
        }
    }
    EXPECT_EQ(changed, "");
    EXPECT_EQ(t.service->settings().ConsoleToken, settings.ConsoleToken);
    EXPECT_TRUE(console.isListening());
}

// The page's data follow a terminal: its slot and code in the status, its screen as a PNG
// that decodes to the bitmap command the terminal got, the not-found code in the report.
TEST_F(ConsoleTest, StatusScreenAndReportFollowATerminal) {
    auto terminal = Terminal(21);
    terminal->send("4242\r");
    // Kept to be compared with the picture the console serves for the same slot.
    const std::string notFound = terminal->take(Screen);
    // Waits for the live view to hold the code, since the requests below read the slot's state.
    ASSERT_TRUE(WaitUntil([&] { return t.service->liveView().slot(0).code == "4242"; }));

    const Response status = Request(port(), "/api/status");
    ASSERT_EQ(status.status, 200);
    EXPECT_EQ(Header(status, "content-type"), "application/json");
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(status.body)).object();
    EXPECT_EQ(json["status"].toString(), "Listening on port 1, test");
    const QJsonArray terminals = json["terminals"].toArray();
    ASSERT_EQ(terminals.size(), 1);
    const QJsonObject slot = terminals[0].toObject();
    EXPECT_EQ(slot["address"].toString(), "127.0.0.21");
    EXPECT_TRUE(slot["connected"].toBool());
    EXPECT_EQ(slot["code"].toString(), "4242");
    // The default of -1 makes a missing or non-numeric field fail, while an answer in 0 ms passes.
    EXPECT_GE(slot["answerMs"].toInt(-1), 0);
    // The log names a slot with two digits, as the screen's path does.
    EXPECT_TRUE(json["log"].toArray().contains(QStringLiteral("00 - 127.0.0.21")));

    const Response png =
        Request(port(), "/screen/00.png?v=" + std::to_string(slot["changes"].toInt()));
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(Header(png, "content-type"), "image/png");
    const QImage shown = QImage::fromData(QByteArray::fromStdString(png.body), "PNG");
    ASSERT_FALSE(shown.isNull());
    // PNG decoding may pick another pixel format, so the picture is converted before the
    // comparison with the decoded command.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), *screens::DecodeBitmap(notFound));
    EXPECT_EQ(Request(port(), "/screen/01.png").status, 404) << "no terminal on slot 1";
    // Slots run from 00 to 31, so 32 is the first number past the end. The path also needs both
    // digits, which is why 0.png is refused.
    EXPECT_EQ(Request(port(), "/screen/32.png").status, 404);
    EXPECT_EQ(Request(port(), "/screen/0.png").status, 404);

    Pump(1500); // the query log writes its row
    const Response report = Request(port(), "/api/report?days=1");
    ASSERT_EQ(report.status, 200);
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(report.body)).object();
    EXPECT_EQ(r["error"].toString(), "");
    ASSERT_EQ(r["notFound"].toArray().size(), 1);
    EXPECT_EQ(r["notFound"].toArray()[0].toObject()["code"].toString(), "4242");
    ASSERT_EQ(r["hours"].toArray().size(), 1);
    EXPECT_EQ(r["hours"].toArray()[0].toObject()["notFound"].toInt(), 1);
    const Response csv = Request(port(), "/report.csv?table=notfound&days=1");
    ASSERT_EQ(csv.status, 200);
    EXPECT_EQ(Header(csv, "content-disposition"),
              "attachment; filename=\"consultas-notfound-1d.csv\"");
    // The heading takes 19 characters, its line end 2 and "4242,1" 6, which makes 27. What follows
    // in the row is left out of the comparison.
    EXPECT_EQ(csv.body.substr(0, 27), "codigo,vezes,ultima\r\n4242,1");
    EXPECT_EQ(Request(port(), "/report.csv?table=settings").status, 404);
}

TEST_F(ConsoleTest, MetricsCountAnswersByOutcome) {
    auto terminal = Terminal(22);
    // 7891 is in the table and the other two are not, which gives one found answer and two not
    // found.
    for (const char* code : {"7891\r", "4242\r", "4243\r"}) {
        terminal->send(code);
        terminal->take(Screen);
    }
    // Waits until the second not-found answer is counted. The found one was sent first, so the
    // text requested next has all three.
    ASSERT_TRUE(WaitUntil([&] {
        return console.metrics().answers(settings::SearchSystem::Table,
                                         search::Outcome::NotFound) == 2;
    }));
    const Response metrics = Request(port(), "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_EQ(Header(metrics, "content-type"), "text/plain; version=0.0.4; charset=utf-8");
    const std::string& text = metrics.body;
    for (const char* line :
         {"plinvard_answers_total{system=\"table\",outcome=\"found\"} 1\n",
          "plinvard_answers_total{system=\"table\",outcome=\"not_found\"} 2\n",
          "plinvard_answers_total{system=\"web\",outcome=\"found\"} 0\n",
          "plinvard_answer_seconds_bucket{le=\"+Inf\"} 3\n", "plinvard_answer_seconds_count 3\n",
          "plinvard_terminals_connected 1\n", "plinvard_listening 1\n"}) {
        // Combinations that have not occurred are printed with 0, as the line for the web system
        // shows.
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
    }
}

// Bounds, with smaller limits than the program's so that the test does not wait long.
TEST_F(ConsoleTest, ConnectionsPastTheBoundAreClosedAtOnce) {
    BoundedListener::Limits limits;
    limits.maxConnections = 3;
    console.setListenerLimits(limits);
    std::vector<std::unique_ptr<LoopbackClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.1"), port()));
    }
    // Gives the console time to accept the three, so that the next connection is certainly the
    // fourth.
    Pump(100);
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, port());
    EXPECT_TRUE(WaitUntil([&] { return extra.state() == QAbstractSocket::UnconnectedState; }, 2000))
        << "the fourth is closed";
    // The connection is closed without an HTTP answer.
    EXPECT_EQ(extra.bytesAvailable(), 0);
    held.front()->socket().disconnectFromHost();
    held.erase(held.begin());
    // Lets the console see the disconnect; before that the place still counts as taken.
    Pump(200);
    EXPECT_EQ(Request(port(), "/api/status").status, 200) << "a freed place is used again";
    // A connection held from the start is served as well, and counts the one refused.
    held.front()->send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    Response metrics;
    WaitUntil([&] { return (metrics = Parse(held.front()->received())).status != 0; });
    // The refused fourth connection is the 1 expected here.
    EXPECT_NE(metrics.body.find("plinvard_console_refused_total 1\n"), std::string::npos)
        << metrics.body;
}

TEST_F(ConsoleTest, APeerSendingTooMuchOrTooSlowlyIsCutOff) {
    BoundedListener::Limits bytes;
    bytes.maxConnectionBytes = 4096; // the idle time stays at its 10 s
    console.setListenerLimits(bytes);
    LoopbackClient endless(QStringLiteral("127.0.0.1"), port());
    // No blank line ends these headers, so the request never becomes complete. With 8192 bytes of
    // filler against a bound of 4096, and 2 s of waiting against 10 s of idle time, the byte bound
    // is what must close it.
    endless.send("GET / HTTP/1.1\r\nX-Filler: " + std::string(8192, 'a'));
    EXPECT_TRUE(endless.waitDisconnected(2000)) << "cut at the bound, long before idle";
    EXPECT_TRUE(endless.received().isEmpty()) << "no answer to a request past the bound";

    // A fresh set of limits, which puts the byte bound back to its default so that the idle time
    // alone can act.
    BoundedListener::Limits idle;
    idle.idleMs = 300;
    console.setListenerLimits(idle);
    LoopbackClient slow(QStringLiteral("127.0.0.1"), port());
    // The blank line is missing, so the console keeps waiting for the rest.
    slow.send("GET / HTTP/1.1\r\n");
    EXPECT_TRUE(slow.waitDisconnected(2000)) << "idle past its time";
    EXPECT_EQ(Request(port(), "/api/status").status, 200) << "others are still served";
}

TEST_F(ConsoleTest, RequestsPastTheSecondsBudgetAreRefused) {
    // With the clock standing still the budget is not renewed, however long the requests take.
    console.setClock([] { return std::int64_t{1700000000000}; }); // one second, frozen
    int refused = 0;
    int served = 0;
    // Several requests per connection: the connection's own bound is not what stops them.
    for (int c = 0; c < 5; ++c) {
        LoopbackClient client(QStringLiteral("127.0.0.1"), port());
        std::string requests;
        for (int i = 0; i < 50; ++i) {
            requests += "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        }
        client.send(requests);
        // A refused request still gets its own answer, so each connection has to bring 50 status
        // lines.
        WaitUntil([&] { return client.received().count("HTTP/1.1 ") == 50; });
        served += static_cast<int>(client.received().count("HTTP/1.1 200 "));
        refused += static_cast<int>(client.received().count("HTTP/1.1 503 "));
    }
    // Five connections of 50 requests make 250. This works only while MaxRequestsPerSecond is at
    // most 250; a larger budget needs more requests here.
    EXPECT_EQ(served, WebConsole::MaxRequestsPerSecond);
    EXPECT_EQ(refused, 250 - WebConsole::MaxRequestsPerSecond);
}

TEST(ConsoleSettings, OffClosesItAndAReloadOpensIt) {
    const std::string consolePort = FreePortText();
    // The console's port is chosen beforehand because both versions of the settings must name the
    // same one.
    TestService t("[Sistema_Pesquisa]\r\nTipo=2\r\n[Console]\r\nPorta=" + consolePort +
                  "\r\nAtivo=0\r\n");
    WebConsole console(*t.service, {});
    EXPECT_FALSE(console.isListening());
    // Ativo is left out now, and the console is expected to be on without it. The service keeps
    // its current port, so only the console's state changes.
    t.folder.write("Configuracao.ini",
                   "[Programa]\r\nPorta=" + std::to_string(t.port()) +
                       "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n[Console]\r\nPorta=" + consolePort +
                       "\r\n");
    // The console built earlier has to follow the reload by itself; nothing calls it here.
    t.service->Refresh();
    EXPECT_TRUE(console.isListening());
    EXPECT_EQ(Request(console.listeningPort(), "/api/status").status, 200);
}

} // namespace
