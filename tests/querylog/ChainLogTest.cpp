#include "querylog/ChainDatabase.h"
#include "querylog/ChainForwarder.h"
#include "querylog/ChainReport.h"
#include "querylog/QueryLog.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"
#include "support/TestService.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using querylog::ChainForwarder;
using querylog::QueryLog;
using querylog::Record;

const qint64 Noon = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// A local log of the test's own clock, whose rows are a second apart (one terminal may add
// only so many a second) with the codes prefix0, prefix1, ...
struct LocalLog {
    explicit LocalLog(qint64 start = Noon) : now(start), log([this] { return now; }) {
        opened = log.Open(folder.file(querylog::FileName), 0, {});
    }
    std::vector<std::string> add(int rows, const std::string& prefix) {
        std::vector<std::string> codes;
        for (int i = 0; i < rows; ++i) {
            now += 1000;
            codes.push_back(prefix + std::to_string(i));
            log.Add(Record{now, 0, "10.0.0.2", codes.back(), 0, querylog::NotFound, 3});
        }
        log.Flush();
        return codes;
    }

    TempFolder folder;
    qint64 now;
    QueryLog log;
    bool opened = false;
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ChainLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chaindb::SetUp(pg), ""); }
    PostgresServer pg;
};

// Every row goes once, in batches, however often the sender starts; a mark lost after the
// server took a batch (a crash between the two) sends rows again, which the table ignores.
TEST_F(ChainLog, EveryRowArrivesOnceAcrossRestartsAndALostMark) {
    LocalLog local;
    ASSERT_TRUE(local.opened);
    const auto first = local.add(ChainForwarder::BatchRows * 2 + 200, "A");
    ChainForwarder chain;
    chain.Start(local.folder.path(), chaindb::Target(pg, "Centro"), {});
    ASSERT_TRUE(WaitUntil([&] { return chain.rowsSent() == first.size(); }, 30000))
        << chain.rowsSent();
    EXPECT_EQ(chaindb::Codes(pg, "Centro")["Centro"], first);
    ASSERT_TRUE(WaitUntil([&] { return chain.rowsWaiting() == 0; }, 5000));

    chain.Stop();
    const auto second = local.add(3, "B");
    chain.Start(local.folder.path(), chaindb::Target(pg, "Centro"), {});
    ASSERT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == first.size() + 3; }, 10000));
    EXPECT_EQ(chain.rowsSent(), first.size() + 3) << "a restart goes on from its mark";

    chain.Stop();
    ASSERT_TRUE(
        QFile::remove(QString::fromStdString(local.folder.file(ChainForwarder::StateFileName))));
    const auto third = local.add(2, "C");
    chain.Start(local.folder.path(), chaindb::Target(pg, "Centro"), {});
    const std::size_t all = first.size() + second.size() + third.size();
    ASSERT_TRUE(WaitUntil([&] { return chain.rowsSent() == first.size() + 3 + all; }, 30000))
        << "every row sent again without its mark: " << chain.rowsSent();
    EXPECT_EQ(chaindb::Codes(pg, "Centro")["Centro"], Joined(Joined(first, second), third))
        << "each once, in the shop's order";
}

// Every column of the local row arrives as the log holds it: a code's Windows-1252 bytes as
// their text, an unknown time, weight or promotion as NULL.
TEST_F(ChainLog, EachColumnArrivesAsTheLogHoldsIt) {
    LocalLog local;
    ASSERT_TRUE(local.opened);
    local.log.Add(Record{Noon, 4, "10.0.0.5", "P\x80", 2, querylog::Found, 37},
                  querylog::Shown{1234, true});
    local.log.Add(Record{Noon + 1, 5, "10.0.0.6", "7", 1, querylog::Offline, -1});
    local.log.Flush();
    ChainForwarder chain;
    chain.Start(local.folder.path(), chaindb::Target(pg, "Centro"), {});
    ASSERT_TRUE(WaitUntil([&] { return chain.rowsSent() == 2; }, 10000));
    std::vector<std::string> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "columns");
        db.setHostName("127.0.0.1");
        db.setPort(pg.port());
        db.setDatabaseName("rede");
        db.setUserName(chaindb::User);
        db.setPassword(QString::fromUtf8(chaindb::Password));
        ASSERT_TRUE(db.open());
        QSqlQuery q("SELECT loja, hora, slot, endereco, codigo, sistema, resultado, "
                    "coalesce(ms::text, 'NULL'), coalesce(gramas::text, 'NULL'), "
                    "coalesce(promocao::text, 'NULL') FROM consultas ORDER BY id",
                    db);
        while (q.next()) {
            std::string row;
            for (int i = 0; i < 10; ++i) {
                row += (i ? "|" : "") + q.value(i).toString().toStdString();
            }
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase("columns");
    EXPECT_EQ(
        rows,
        (std::vector<std::string>{
            "Centro|" + std::to_string(Noon) + "|4|10.0.0.5|P\xe2\x82\xac|2|encontrado|37|1234|1",
            "Centro|" + std::to_string(Noon + 1) + "|5|10.0.0.6|7|1|offline|NULL|NULL|0"}));
}

// Two servers given the same Loja (a copied machine, the same host name) have the same
// local ids: each keeps its rows there instead of one hiding the other's.
TEST_F(ChainLog, TwoLogsUnderOneShopNameKeepEveryRow) {
    LocalLog first, second;
    ASSERT_TRUE(first.opened && second.opened);
    const auto a = first.add(3, "A");
    const auto b = second.add(3, "B");
    ChainForwarder one, two;
    one.Start(first.folder.path(), chaindb::Target(pg, "Centro"), {});
    two.Start(second.folder.path(), chaindb::Target(pg, "Centro"), {});
    ASSERT_TRUE(WaitUntil([&] { return one.rowsSent() == 3 && two.rowsSent() == 3; }, 10000));
    auto codes = chaindb::Codes(pg, "Centro")["Centro"];
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, Joined(a, b));
}

// Down at the start and stopped in the middle: the rows wait in Consultas.db, the outage
// is told once with the server and never with the password, and everything arrives once
// the server is back.
TEST_F(ChainLog, RowsWaitWhileTheServerIsDownAndArriveWhenItIsBack) {
    LocalLog local;
    ASSERT_TRUE(local.opened);
    std::vector<std::string> lines;
    ChainForwarder chain;
    ASSERT_TRUE(pg.stop());
    const auto before = local.add(5, "A");
    chain.Start(local.folder.path(), chaindb::Target(pg, "Centro"),
                [&](const std::string& line) { lines.push_back(line); });
    // Tried at once, after 1 s and after 2 more: told once.
    Pump(3500);
    ASSERT_EQ(lines.size(), 1u);
    const std::string destination = "127.0.0.1:" + std::to_string(pg.port()) + "/rede";
    EXPECT_EQ(lines[0].rfind("Registro de consultas: the chain's log at " + destination +
                                 " does not take the rows (",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(chain.rowsWaiting(), 5);
    ASSERT_TRUE(pg.start());
    ASSERT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == 5; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return lines.size() == 2; }, 2000));
    EXPECT_EQ(lines[1],
              "Registro de consultas: the chain's log at " + destination + " takes the rows again");

    ASSERT_TRUE(pg.stop());
    const auto during = local.add(4, "B");
    ASSERT_TRUE(WaitUntil([&] { return lines.size() == 3; }, 5000)) << "a new outage is told";
    ASSERT_TRUE(pg.start());
    ASSERT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == 9; }, 15000));
    EXPECT_EQ(chaindb::Codes(pg, "Centro")["Centro"], Joined(before, during));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("s3nha"), std::string::npos) << line;
    }
}

// A server that takes the connection and then says nothing holds the sender up to its
// time limit; a stop (a reload, the servers switched off) does not wait for that on the
// event loop, and the sender ends once the connection goes.
TEST(ChainLogSilentServer, AStopDoesNotWaitForASenderThatIsStuck) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    LocalLog local;
    ASSERT_TRUE(local.opened);
    local.add(3, "A");
    ChainForwarder chain;
    chain.Start(local.folder.path(),
                {"127.0.0.1", silent.serverPort(), "rede", "rede", "x", "Centro"}, {});
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 5000));
    std::unique_ptr<QTcpSocket> held(silent.nextPendingConnection());
    Pump(200);
    QElapsedTimer stop;
    stop.start();
    chain.Stop();
    EXPECT_LT(stop.elapsed(), ChainForwarder::TimeoutSeconds * 1000 / 2);
    EXPECT_FALSE(chain.isRunning());
    held->abort(); // the sender, told to stop, ends with its connection
}

// A purge that empties the log starts its ids again at 1: those rows still arrive, above
// the ids the shop sent before, instead of being taken for rows sent already.
TEST_F(ChainLog, RowsAfterAPurgeThatEmptiedTheLogStillArrive) {
    TempFolder folder;
    qint64 now = Noon;
    QueryLog log([&now] { return now; });
    ASSERT_TRUE(log.Open(folder.file(querylog::FileName), 1, {}));
    for (const char* code : {"1", "2", "3"}) {
        log.Add(Record{now, 0, "10.0.0.2", code, 0, querylog::Found, 1});
    }
    log.Flush();
    ChainForwarder chain;
    chain.Start(folder.path(), chaindb::Target(pg, "Centro"), {});
    ASSERT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == 3; }, 10000));
    now += 2 * QueryLog::DayMs; // nothing asked for two days: the purge drops every row
    log.Flush();
    for (const char* code : {"4", "5"}) {
        log.Add(Record{now, 0, "10.0.0.2", code, 0, querylog::Found, 1});
    }
    log.Flush();
    EXPECT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == 5; }, 10000));
    EXPECT_EQ(chaindb::Codes(pg, "Centro")["Centro"],
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

// The chain's report counts what the local report counts, over one shop's rows or every
// shop's; across shops each terminal is named with its shop, since shops reuse addresses.
TEST_F(ChainLog, ReportOfAShopCountsAsItsLocalReportAndAllNamesTheShops) {
    qputenv("TZ", "UTC");
    tzset();
    const qint64 day = QueryLog::DayMs;
    TempFolder centro, bairro;
    {
        QueryLog log;
        ASSERT_TRUE(log.Open(centro.file(querylog::FileName), 0, {}));
        const Record rows[] = {
            {Noon - 40 * day, 0, "10.0.0.9", "111", 3, querylog::NotFound, 7}, // past 30 days
            {Noon - 3 * day, 0, "10.0.0.2", "555", 3, querylog::NotFound, 10},
            {Noon - 2 * day, 1, "10.0.0.3", "7891", 3, querylog::Found, 20},
            {Noon - day, 1, "10.0.0.3", "555", 3, querylog::NotFound, 30},
            {Noon - day + 1000, 0, "10.0.0.2", "7891", 3, querylog::Found, 40},
            {Noon - 3600000, 0, "10.0.0.2", "7891", 0, querylog::Found, 1},
            {Noon - 60000, 1, "10.0.0.3", "42", 3, querylog::Failed, 2000},
            {Noon - 30000, 1, "10.0.0.3", "42", 3, querylog::Offline, 9000}, // no search
            {Noon - 20000, 1, "10.0.0.3", "43", 1, querylog::Found, -1},     // no time
            {Noon - 1000, 1, "10.0.0.3", "9,9", 0, querylog::NotFound, 3},
        };
        for (const Record& r : rows) {
            log.Add(r);
        }
    }
    {
        QueryLog log;
        ASSERT_TRUE(log.Open(bairro.file(querylog::FileName), 0, {}));
        log.Add(Record{Noon - 5000, 0, "10.0.0.2", "555", 3, querylog::NotFound, 12});
        // A Windows-1252 code: its text in the chain's table, UTF-8 in the report.
        log.Add(Record{Noon - 4000, 0, "10.0.0.2", "\xe7", 3, querylog::NotFound, 12});
    }
    ChainForwarder a, b;
    a.Start(centro.path(), chaindb::Target(pg, "Centro"), {});
    b.Start(bairro.path(), chaindb::Target(pg, "Bairro"), {});
    ASSERT_TRUE(WaitUntil([&] { return a.rowsSent() == 10 && b.rowsSent() == 2; }, 15000));

    const auto target = chaindb::Target(pg, "");
    std::string error;
    const auto local = querylog::ReadReport(centro.file(querylog::FileName), 30, Noon, error);
    ASSERT_TRUE(local) << error;
    const auto shop = querylog::ReadChainReport(target, "Centro", 30, Noon, error);
    ASSERT_TRUE(shop) << error;
    const auto texts =
        querylog::TextsOf(LanguageCode::Portuguese, {"Texto", "Rede", "HTML", "Banco de dados"});
    EXPECT_EQ(querylog::PlainReport(*shop, texts), querylog::PlainReport(*local, texts));
    for (querylog::ReportSection section : querylog::ReportSections) {
        EXPECT_EQ(querylog::CsvTable(querylog::SectionTable(*shop, section, texts)),
                  querylog::CsvTable(querylog::SectionTable(*local, section, texts)))
            << querylog::SectionName(section);
    }

    const auto all = querylog::ReadChainReport(target, querylog::AllShops, 30, Noon, error);
    ASSERT_TRUE(all) << error;
    std::vector<std::tuple<std::string, long, qint64>> notFound;
    for (const auto& c : all->notFound) {
        notFound.emplace_back(c.code, c.count, c.last);
    }
    EXPECT_EQ(notFound,
              (std::vector<std::tuple<std::string, long, qint64>>{
                  {"555", 3, Noon - 5000}, {"9,9", 1, Noon - 1000}, {"\xc3\xa7", 1, Noon - 4000}}));
    EXPECT_EQ(all->terminals,
              (std::vector<std::pair<std::string, long>>{
                  {"Bairro 10.0.0.2", 2}, {"Centro 10.0.0.2", 3}, {"Centro 10.0.0.3", 6}}));
    const auto none = querylog::ReadChainReport(target, "Nenhuma", 30, Noon, error);
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->notFound.empty() && none->mostAsked.empty() && none->terminals.empty() &&
                none->times.empty())
        << "a shop with no rows";
}

// A reload applies [Registro] Driver: rows logged before the chain was named are sent
// once it is; a driver that cannot hold the chain's log is told (once in the log that each
// reload rebuilds) and sends nothing.
TEST_F(ChainLog, AReloadStartsAndStopsTheSender) {
    const std::string search = "[Sistema_Pesquisa]\r\nTipo=2\r\n";
    TestService t(search);
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    const auto reload = [&](const std::string& driver) {
        t.folder.write("Configuracao.ini",
                       "[Programa]\r\nPorta=" + std::to_string(t.port()) + "\r\n" + search +
                           "[Registro]\r\nDriver=" + driver +
                           "\r\nServidor=127.0.0.1\r\nPorta=" + std::to_string(pg.port()) +
                           "\r\nBase=rede\r\nUsuario=rede\r\nSenha=" + chaindb::Password +
                           "\r\nLoja=Centro\r\n");
        t.service->Refresh();
    };
    const auto refused = [&] {
        const auto& lines = t.service->connectionLog();
        return std::count(lines.begin(), lines.end(),
                          "Registro de consultas: Driver=QMYSQL cannot hold the chain's log "
                          "(QPSQL or QSQLITE): the rows stay in Consultas.db");
    };
    a.send("1\r");
    Pump(1500); // written to Consultas.db only
    reload("QPSQL");
    a.send("2\r");
    ASSERT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == 2; }, 10000));
    reload("QMYSQL");
    EXPECT_EQ(refused(), 1);
    a.send("3\r");
    Pump(2500);
    EXPECT_EQ(chaindb::Count(pg, "Centro"), 2u) << "nothing sent with a driver of no chain";
    reload("QMYSQL");
    EXPECT_EQ(refused(), 1) << "told again in the rebuilt log, once";
    reload("QPSQL");
    EXPECT_TRUE(WaitUntil([&] { return chaindb::Count(pg, "Centro") == 3; }, 10000));
    EXPECT_EQ(chaindb::Codes(pg, "Centro")["Centro"], (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(ChainLog, ReportOfAServerThatCannotBeReadSaysWhyWithoutThePassword) {
    struct Case {
        const char* name;
        querylog::ChainTarget target;
        const char* reason;
    } cases[] = {
        {"WrongPassword",
         {"127.0.0.1", pg.port(), "rede", chaindb::User, "errada", ""},
         "password authentication failed"},
        {"NoTable", chaindb::Target(pg, ""), "consultas"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(querylog::ReadChainReport(c.target, "all", 30, Noon, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find(c.target.password), std::string::npos) << c.name << ": " << error;
    }
}

} // namespace
