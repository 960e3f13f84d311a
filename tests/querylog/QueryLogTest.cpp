/*
 * Drives the query log from both ends: some tests run a service, in-process or as a child process,
 * and send it codes over loopback sockets, others call the log and report classes directly. What
 * was logged is read back from the SQLite file Consultas.db through a separate connection, so the
 * tests check the stored columns and not the log's own view of them. In the service tests rows
 * reach the file some time after the answer, so they poll the file until the expected number of
 * rows is there. Several direct tests give the log a clock function and move time by hand, then
 * call Flush to make it act on the new time. The report tests write a fixture log first and must
 * let that log be destroyed or closed before they read it.
 */
#include "querylog/QueryLog.h"
#include "querylog/QueryReport.h"
#include "search/HttpTestServer.h"
#include "search/SqlFixture.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/SignalProcess.h"
#include "support/TestService.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Row {
    std::string address, code, outcome;
    int system;
    qint64 time;
    // Kept as QVariant, like grams, so that a test can tell NULL, a value not known, from a stored
    // 0.
    QVariant ms;
    QVariant grams;
    int promotion;
};

// Reads the log file through its own connection, oldest row first. A file that does not open, or a
// table not there yet, gives an empty list instead of a test failure, which lets callers poll this
// function while the service is still writing. Rows with the same hora have no fixed order between
// them.
std::vector<Row> Rows(const std::string& path) {
    std::vector<Row> rows;
    {
        // The block ends the life of the query and the database handle before removeDatabase is
        // called. Qt warns that the connection is still in use, and its queries stop working, when
        // either one outlives the removal.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
        db.setDatabaseName(QString::fromStdString(path));
        if (db.open()) {
            QSqlQuery q("SELECT endereco, codigo, resultado, sistema, hora, ms, gramas, promocao "
                        "FROM consultas ORDER BY hora",
                        db);
            while (q.next()) {
                rows.push_back(
                    {q.value(0).toString().toStdString(), q.value(1).toString().toStdString(),
                     q.value(2).toString().toStdString(), q.value(3).toInt(),
                     q.value(4).toLongLong(), q.value(5), q.value(6), q.value(7).toInt()});
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("rows");
    return rows;
}

// Settings for a search in a SQLite file. There is no [Programa] section in the text, so a caller
// that needs a certain port puts that section in front, as the crash test does.
std::string DatabaseIni(const std::string& base) {
    return "[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\nDriver=QSQLITE\r\nBase=" + base +
           "\r\nTempoLimite=2\r\n";
}

// A code counts as answered once this many bytes have come in after a clear(). Bytes left from an
// earlier screen would count too, so clear() has to come before the send.
constexpr int ScreenBytes = 1053;

TEST(QueryLogService, RowsForFoundNotFoundAndFailedCodes) {
    TempFolder db;
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(db.file("loja.db")), ProductStatements("REAL")),
        "");
    TestService t(DatabaseIni(db.file("loja.db")));
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    LoopbackClient b("127.0.0.3", t.port());
    ASSERT_TRUE(a.connected() && b.connected());
    const std::string log = t.folder.file("Consultas.db");
    // Waits for the row of this code before returning, so one code is finished before the next is
    // sent. That keeps the times in order, and Rows(), which sorts by time, gives them back in the
    // order asked.
    auto ask = [&](LoopbackClient& c, const std::string& code, std::size_t rows) {
        c.send(code + "\r");
        return WaitUntil([&] { return Rows(log).size() == rows; }, 4000);
    };
    ASSERT_TRUE(ask(a, "7891", 1));
    ASSERT_TRUE(ask(b, "0000", 2));
    // The table goes away under the service: the next code fails, and is logged so.
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(db.file("loja.db")), {"DROP TABLE produtos"}), "");
    ASSERT_TRUE(ask(a, "7892", 3));
    const std::vector<Row> rows = Rows(log);
    EXPECT_EQ(rows[0].address, "127.0.0.2");
    EXPECT_EQ(rows[0].code, "7891");
    EXPECT_EQ(rows[0].outcome, "encontrado");
    EXPECT_EQ(rows[0].system, 3);
    EXPECT_EQ(rows[1].address, "127.0.0.3");
    EXPECT_EQ(rows[1].outcome, "nao_encontrado");
    EXPECT_EQ(rows[2].code, "7892");
    EXPECT_EQ(rows[2].outcome, "falha");
    // The dropped table is named in one line of the connection log. Calling rfind with position 0
    // compares the start of the line only, so the error text after the prefix is free to differ.
    const auto& lines = t.service->connectionLog();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("Banco de dados:", 0) == 0; }),
        1);
}

// A table that turns into a FIFO under the service: every code is a failure (not "not
// found") in the query log, and the connection log names the table once.
TEST(QueryLogService, TableThatCannotBeReadIsAFailureLoggedOnce) {
    // The callback receives the service's folder, so the full path of the table can go into the
    // settings. As it writes Configuracao.ini itself, it must supply the port as well.
    TestService t("", [](TempFolder& f) {
        f.write("produtos.txt", "7891;ARROZ;1990;\r\n");
        f.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() +
                                        "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\n"
                                        "Tabela=" +
                                        f.file("produtos.txt") + "\r\n");
    });
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    const std::string log = t.folder.file("Consultas.db");
    auto ask = [&](const std::string& code, std::size_t rows) {
        a.send(code + "\r");
        return WaitUntil([&] { return Rows(log).size() == rows; }, 4000);
    };
    // Proves that the table is readable and the code in it is found, so the failures that follow
    // come from the change of the file and not from the settings.
    ASSERT_TRUE(ask("7891", 1));
    const std::string table = t.folder.file("produtos.txt");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(table)));
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing does
    // here. A service that simply opened the path would hang, and the next ask would run out of
    // its 4000 ms.
    ASSERT_EQ(::mkfifo(table.c_str(), 0644), 0);
    ASSERT_TRUE(ask("7891", 2));
    ASSERT_TRUE(ask("7892", 3));
    const std::vector<Row> rows = Rows(log);
    EXPECT_EQ(rows[0].outcome, "encontrado");
    EXPECT_EQ(rows[1].outcome, "falha");
    EXPECT_EQ(rows[2].outcome, "falha");
    const auto& lines = t.service->connectionLog();
    // Two codes failed, 7891 and 7892, but the line must be there once. The comparison is of the
    // whole line, path included.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Tabela de produtos: " + table + ": is a FIFO, not a regular file"),
              1);
}

// The outcome in the log is the one the web search decided: an error status or a server
// that never answers is a failure, not a product.
TEST(QueryLogService, WebOutcomesAreTheSearchsOwn) {
    // The space after each number ends the value in the request line, so CODIGO=1 does not match a
    // longer code that begins with 1. Codes 1 and 2 carry a product in the page body under an
    // error status: a search that looked at the body alone would log them as found.
    HttpTestServer web([](const std::string& head) {
        if (head.find("CODIGO=1 ") != std::string::npos) {
            return HttpTestServer::Page("WResp02(ARROZ)", "404 Not Found");
        }
        if (head.find("CODIGO=2 ") != std::string::npos) {
            return HttpTestServer::Page("WResp02(ARROZ)", "500 Internal Server Error");
        }
        if (head.find("CODIGO=3 ") != std::string::npos) {
            return HttpTestServer::Hang();
        }
        if (head.find("CODIGO=4 ") != std::string::npos) {
            return HttpTestServer::Page("Produto nao localizado");
        }
        return HttpTestServer::Page("WResp02(ARROZ)WResp03(990)");
    });
    // Recurso is the name that comes before the code in the request, which is what the handler
    // looks for. TempoLimite=1 ends the wait for code 3, whose request hangs, well within the 5000
    // ms that the loop allows for its row.
    TestService t("[Sistema_Pesquisa]\r\nTipo=2\r\nURL=" + web.base() +
                  "\r\nArquivo=p\r\nRecurso=CODIGO\r\nTempoLimite=1\r\n");
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    const std::string log = t.folder.file("Consultas.db");
    const std::pair<const char*, const char*> cases[] = {{"1", "falha"},
                                                         {"2", "falha"},
                                                         {"3", "falha"},
                                                         {"4", "nao_encontrado"},
                                                         {"5", "encontrado"}};
    std::size_t rows = 0;
    for (const auto& [code, outcome] : cases) {
        a.send(std::string(code) + "\r");
        // One code gives one row, so before the send the count equals the index of the row to
        // come: for code 3 it is 2, the wait is for 3 rows, and Rows(log)[2] is the one checked.
        ASSERT_TRUE(WaitUntil([&] { return Rows(log).size() == rows + 1; }, 5000)) << code;
        EXPECT_EQ(Rows(log)[rows].outcome, outcome) << "code " << code;
        ++rows;
    }
}

// A product table that went away asks for the settings: logged as such, not as a product.
TEST(QueryLogService, MissingTableIsLoggedAsNotConfigured) {
    TestService t("", [](TempFolder& f) {
        f.write("produtos.txt", "7891;ARROZ;1990;\r\n");
        f.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() +
                                        "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\n"
                                        "Tabela=" +
                                        f.file("produtos.txt") + "\r\n");
    });
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    // Removed after the service has started with it, and without a reload. A missing file gives
    // nao_configurado, while a path that exists but cannot be read as a table, such as a FIFO,
    // gives falha.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(t.folder.file("produtos.txt"))));
    a.send("7891\r");
    const std::string log = t.folder.file("Consultas.db");
    ASSERT_TRUE(WaitUntil([&] { return Rows(log).size() == 1; }, 4000));
    EXPECT_EQ(Rows(log)[0].outcome, "nao_configurado");
}

// The weight of a weighed label and whether the terminal was shown a promotion's price, per
// row, in the order asked: (code, outcome, gramas or -1 for NULL, promocao).
std::vector<std::tuple<std::string, std::string, qint64, int>>
ShownColumns(const std::string& path) {
    // Unlike Rows(), this sorts by rowid, the order of insertion, so codes logged within the same
    // millisecond still come back in order. A NULL promocao reads as 0 here, the same as a stored
    // 0.
    std::vector<std::tuple<std::string, std::string, qint64, int>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "shown");
        db.setDatabaseName(QString::fromStdString(path));
        if (db.open()) {
            QSqlQuery q("SELECT codigo, resultado, gramas, promocao FROM consultas ORDER BY rowid",
                        db);
            while (q.next()) {
                rows.emplace_back(
                    q.value(0).toString().toStdString(), q.value(1).toString().toStdString(),
                    q.value(2).isNull() ? -1 : q.value(2).toLongLong(), q.value(3).toInt());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("shown");
    return rows;
}

TEST(QueryLogService, WeighedLabelsKeepTheirWeightAndPromotionsAreMarked) {
    // Against the layout 2CCCCCXWWWWWD the label 2123450012503 splits into 2, 12345, 0, 01250 and
    // 3: the C places name the product in the table and the W places give 1250 grams. The label
    // 2999990008005 gives 99999, which the table does not have, and 00800.
    TestService t("", [](TempFolder& f) {
        f.write("produtos.txt", "12345;QUEIJO KG;3990;\r\n7891;CAFE;1290;;998;2999-12-31;\r\n"
                                "7892;CHA;500;;400;2000-01-01;\r\n");
        f.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() +
                                        "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\n"
                                        "Tabela=" +
                                        f.file("produtos.txt") +
                                        "\r\n[Balanca]\r\nAtivo=1\r\nLayout=2CCCCCXWWWWWD\r\n");
    });
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    const std::string log = t.folder.file("Consultas.db");
    // 1,250 kg of an item in the table, 0,800 kg of one that is not, a promotion that holds
    // and one that ended.
    for (const char* code : {"2123450012503", "2999990008005", "7891", "7892"}) {
        // The codes go out 20 ms apart without waiting for their rows; the single wait below
        // covers the four of them.
        a.send(std::string(code) + "\r");
        Pump(20);
    }
    ASSERT_TRUE(WaitUntil([&] { return Rows(log).size() == 4; }, 4000));
    using Shown = std::tuple<std::string, std::string, qint64, int>;
    // The log keeps the label as scanned, not the product code taken out of it, and keeps the
    // weight even when the product is not found. Both promotions have a price in the table, but
    // the one that ended in 2000 leaves promocao at 0.
    EXPECT_EQ(ShownColumns(log), (std::vector<Shown>{{"2123450012503", "encontrado", 1250, 0},
                                                     {"2999990008005", "nao_encontrado", 800, 0},
                                                     {"7891", "encontrado", -1, 1},
                                                     {"7892", "encontrado", -1, 0}}));
}

TEST(QueryLog, ALogWrittenBeforeGainsTheWeightAndPromotionColumns) {
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(path),
               {"CREATE TABLE consultas (hora INTEGER NOT NULL, slot INTEGER, endereco TEXT, "
                "codigo TEXT, sistema INTEGER, resultado TEXT, ms INTEGER)",
                "INSERT INTO consultas VALUES (1, 0, '10.0.0.2', 'velho', 0, 'encontrado', 3)"}),
        "");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    querylog::QueryLog log([now] { return now; });
    // Zero days means no purge: the old row has time 1, in 1970, and must still be there
    // afterwards. Opening is also what adds the two columns, as the Add that follows already fills
    // them.
    ASSERT_TRUE(log.Open(path, 0, {}));
    log.Add({now, 0, "10.0.0.2", "2123450012503", 0, querylog::Found, 2}, {1250, true});
    // Closing writes out the row that Add took, without a Flush before it. The file must be read
    // after this point.
    log.Close();
    using Shown = std::tuple<std::string, std::string, qint64, int>;
    EXPECT_EQ(ShownColumns(path), (std::vector<Shown>{{"velho", "encontrado", -1, 0},
                                                      {"2123450012503", "encontrado", 1250, 1}}));
}

// The replies of the external search program are logged with the code they name, their
// outcome, and the time from the request when they answer the slot's last code.
TEST(QueryLogService, RelayRepliesAreLoggedWithOutcomeAndTime) {
    TestService t("[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" + FreePortText() + "\r\n");
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    // The terminal has to be in before the search program is used: it takes slot 0, which is the
    // number in front of the code in the requests and replies below.
    ASSERT_TRUE(a.waitFor(29));
    LoopbackClient program("127.0.0.1", t.service->relayPort());
    ASSERT_TRUE(program.connected());
    Pump(30);
    const std::string log = t.folder.file("Consultas.db");
    a.send("123\r");
    ASSERT_EQ(program.take(5), "0;123");
    // Puts at least about 20 ms between the request and the reply, so that the ms column has
    // something to show. The check below asks for 15, which leaves room for coarse timers.
    Pump(20);
    program.send("0;123;ARROZ;990;;");
    ASSERT_TRUE(WaitUntil([&] { return Rows(log).size() == 1; }, 4000));
    a.send("124\r");
    ASSERT_EQ(program.take(5), "0;124");
    // A reply whose fields after the code are empty means that the product was not found.
    program.send("0;124;;;;");
    ASSERT_TRUE(WaitUntil([&] { return Rows(log).size() == 2; }, 4000));
    program.send("0;555;FEIJAO;799;;"); // a code the slot did not ask for
    ASSERT_TRUE(WaitUntil([&] { return Rows(log).size() == 3; }, 4000));
    const std::vector<Row> rows = Rows(log);
    EXPECT_EQ(rows[0].code, "123");
    EXPECT_EQ(rows[0].system, 1);
    EXPECT_EQ(rows[0].outcome, "encontrado");
    ASSERT_FALSE(rows[0].ms.isNull());
    EXPECT_GE(rows[0].ms.toLongLong(), 15) << "from the request to the reply";
    EXPECT_EQ(rows[1].code, "124");
    EXPECT_EQ(rows[1].outcome, "nao_encontrado");
    EXPECT_EQ(rows[2].code, "555");
    EXPECT_EQ(rows[2].outcome, "encontrado");
    EXPECT_TRUE(rows[2].ms.isNull()) << "no request to time it from";
}

// A reload switches the log off and on again without a restart.
TEST(QueryLogService, AReloadAppliesRegistroAtivo) {
    // No URL is set for this search. That does not matter, as the test counts rows and does not
    // look at their outcome.
    const std::string table = "[Sistema_Pesquisa]\r\nTipo=2\r\n";
    TestService t(table);
    ASSERT_TRUE(t.started);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    const std::string log = t.folder.file("Consultas.db");
    auto ask = [&](std::size_t rows) {
        a.send("1\r");
        return WaitUntil([&] { return Rows(log).size() == rows; }, 4000);
    };
    ASSERT_TRUE(ask(1));
    // The new settings repeat the port in use, so the reload changes the log and leaves the
    // terminal's connection as it is.
    t.folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + std::to_string(t.port()) + "\r\n" +
                                           table + "[Registro]\r\nAtivo=0\r\n");
    t.service->Refresh();
    a.send("1\r");
    // A row that must not appear cannot be polled for, so this waits a fixed time, longer than the
    // second within which rows are expected to reach the file.
    Pump(1500);
    EXPECT_EQ(Rows(log).size(), 1u) << "no row while the log is off";
    t.folder.write("Configuracao.ini",
                   "[Programa]\r\nPorta=" + std::to_string(t.port()) + "\r\n" + table);
    t.service->Refresh();
    // Exactly two rows: the code sent while the log was off is dropped, not held back and written
    // once the log is on.
    EXPECT_TRUE(ask(2)) << "written again once it is on";
}

TEST(QueryLogService, ALogThatCannotBeOpenedLeavesTheTerminalsServed) {
    TempFolder db;
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(db.file("loja.db")), ProductStatements("REAL")),
        "");
    // SQLite cannot open a folder as a database file, so this makes opening the log fail whatever
    // rights the user running the tests has.
    TestService t(DatabaseIni(db.file("loja.db")), [](TempFolder& f) {
        QDir().mkpath(QString::fromStdString(f.file("Consultas.db"))); // a folder: cannot open
    });
    ASSERT_TRUE(t.started);
    const auto& lines = t.service->connectionLog();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.rfind("Registro de consultas desligado", 0) == 0;
                            }),
              1);
    LoopbackClient a("127.0.0.2", t.port());
    ASSERT_TRUE(a.connected());
    // Lets the first bytes arrive before clear(), so that they do not count towards the
    // ScreenBytes of the answer.
    ASSERT_TRUE(a.waitFor(29));
    a.clear();
    a.send("7891\r");
    EXPECT_TRUE(a.waitFor(ScreenBytes, 4000)) << "the found screen still arrives";
}

// A crash of the service loses at most the rows of its last second.
TEST(QueryLogCrash, SigkillLosesAtMostTheLastSecond) {
    TempFolder db;
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(db.file("loja.db")), ProductStatements("REAL")),
        "");
    TempFolder program;
    const auto port = static_cast<quint16>(FreePort());
    program.write("Configuracao.ini", "[Programa]\r\nLinguagem=9\r\nPorta=" + std::to_string(port) +
                                          "\r\n[Console]\r\nAtivo=0\r\n" +
                                          DatabaseIni(db.file("loja.db")));
    // The program's folder is the one it runs from.
    const QString exe = QString::fromStdString(program.file("plinvard"));
    // A copy of the program in the temporary folder reads the settings written there and puts its
    // Consultas.db beside them, so the test does not touch a log next to the built program.
    ASSERT_TRUE(QFile::copy(PLINVARD_PROGRAM, exe));
    QProcess service;
    service.setProgram(exe);
    service.setArguments({"--headless"});
    service.setWorkingDirectory(QString::fromStdString(program.path()));
    service.start();
    ASSERT_TRUE(service.waitForStarted());
    std::unique_ptr<LoopbackClient> client;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The child may not be listening yet. A client makes its attempt when it is
            // constructed, so each try builds a new one, and the assignment frees the one that
            // failed.
            client = std::make_unique<LoopbackClient>("127.0.0.2", port);
            return client->connected();
        },
        5000));
    ASSERT_TRUE(client->waitFor(29));
    // Codes for three seconds; each answered before the next, fewer than the rows one
    // terminal may add in a second.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> answeredAt;
    while (clock.elapsed() < 3000) {
        client->clear();
        client->send("7891\r");
        ASSERT_TRUE(client->waitFor(ScreenBytes, 4000));
        // Taken when the screen has arrived, on the same wall clock as killedAt, so the two can be
        // compared. The QElapsedTimer only limits the loop.
        answeredAt.push_back(QDateTime::currentMSecsSinceEpoch());
        // With a limit of 20 rows a second this is 1000 / 20 + 20 = 70 ms, or about 14 codes a
        // second. Going over the limit would drop rows on purpose, and the count after the kill
        // would then say nothing about the crash.
        Pump(1000 / querylog::QueryLog::MaxRowsPerTerminalPerSecond + 20);
    }
    const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
    // SIGKILL cannot be caught, so the service gets no chance to write out what it still holds.
    // The file has just what was written while it ran.
    SignalProcess(service, SIGKILL);
    service.waitForFinished();
    const std::vector<Row> rows = Rows(program.file("Consultas.db"));
    // The extra 100 ms allow for a write that runs a little late. With a kill 3000 ms after the
    // first code, the answers from before 1900 ms must have their rows. The upper bound below
    // shows that no code was written twice.
    const long older = std::count_if(answeredAt.begin(), answeredAt.end(),
                                     [&](qint64 at) { return at < killedAt - 1100; });
    EXPECT_GE(static_cast<long>(rows.size()), older)
        << "every code answered more than a second before the kill is in the log";
    EXPECT_LE(rows.size(), answeredAt.size());
}

// A service that is never restarted keeps only the days asked for.
TEST(QueryLog, OldRowsGoOnceADayWhileTheLogIsOpen) {
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    qint64 now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    // Captured by reference: the assignments to now below move the log's clock, and a Flush after
    // each makes the log look at it.
    querylog::QueryLog log([&now] { return now; });
    ASSERT_TRUE(log.Open(path, 1, {}));
    using querylog::Record;
    // Already older than the one day to keep when it is added. It still reaches the file, because
    // Open has just done its purge and Add does not check the age.
    log.Add(Record{now - 2 * querylog::QueryLog::DayMs, 0, "10.0.0.2", "1", 0, querylog::Found, 1});
    log.Add(Record{now, 0, "10.0.0.2", "2", 0, querylog::Found, 1});
    log.Flush();
    EXPECT_EQ(Rows(path).size(), 2u) << "kept until the next purge";
    now += querylog::QueryLog::DayMs - 1;
    log.Flush();
    EXPECT_EQ(Rows(path).size(), 2u) << "not yet a day since the last purge";
    // Exactly one day since Open, so the purge is due. Row 1 is now three days old and goes; row 2
    // is exactly one day old and stays, so the row right on the limit is kept.
    now += 1;
    log.Flush();
    const std::vector<Row> rows = Rows(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "2");
}

// One terminal adds at most MaxRowsPerTerminalPerSecond rows in a second; the rest are
// counted, and reported once a minute with its address.
TEST(QueryLog, RowsOfATerminalPastItsRateAreCountedAndReported) {
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    qint64 now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    std::vector<std::string> reported;
    querylog::QueryLog log([&now] { return now; });
    ASSERT_TRUE(log.Open(path, 0, [&](const std::string& line) { reported.push_back(line); }));
    constexpr int Limit = querylog::QueryLog::MaxRowsPerTerminalPerSecond;
    using querylog::Record;
    // Limit + 30 rows of one terminal in the last millisecond of a second. The row at now + 1000,
    // one millisecond later, is accepted again, so the count belongs to the whole second of the
    // row's time and is not a window that opens with the first row.
    for (int i = 0; i < Limit + 30; ++i) {
        log.Add(Record{now + 999, 3, "10.0.0.3", "1", 0, querylog::NotFound, 0});
    }
    log.Add(Record{now + 999, 4, "10.0.0.4", "2", 0, querylog::Found, 0});  // another terminal
    log.Add(Record{now + 1000, 3, "10.0.0.3", "3", 0, querylog::Found, 0}); // the next second
    log.Flush();
    // The Limit rows of slot 3, the one of slot 4, which has its own count, and the one of the
    // next second.
    EXPECT_EQ(Rows(path).size(), static_cast<std::size_t>(Limit + 2));
    EXPECT_EQ(log.rowsNotWritten(), 30u);
    // The message after << is evaluated only when the check fails, so front() is not called on the
    // empty list.
    EXPECT_TRUE(reported.empty()) << reported.front();
    // The report is made by a Flush once a minute has passed on the log's clock. After the second
    // minute, with nothing new dropped, no line is added.
    now += 60 * 1000;
    log.Flush();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Registro de consultas: 10.0.0.3: 30 rows not written in the last "
                           "minute (more than 20 a second)");
    now += 60 * 1000;
    log.Flush();
    EXPECT_EQ(reported.size(), 1u) << "nothing new to report";
}

// A flush writes its rows many to a statement and the rest one by one: every row arrives
// with its own values, whatever its place in the batch, across flushes. A code's bytes are
// Latin-1 (a reply of the external search program may carry any byte), a time not known is
// NULL.
TEST(QueryLog, EveryRowOfAFlushIsWrittenWithItsOwnValues) {
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    qint64 now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    querylog::QueryLog log([&now] { return now; });
    ASSERT_TRUE(log.Open(path, 0, {}));
    using querylog::Record;
    int added = 0;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i, ++added) {
            const int slot = added % 32;
            // Rows are 40 ms apart, 25 a second, and spread over 32 slots, so none meets the limit
            // per terminal. The rising times also let Rows() return them in the order added. The
            // literal is split because "\x7f1" would be read as one hex escape, taking in the
            // digit 1.
            log.Add(Record{now + added * 40, slot, "10.0.0." + std::to_string(slot),
                           added == 40 ? std::string("\xe7\x7f"
                                                     "1",
                                                     3)
                                       : std::to_string(added),
                           added % 4, added % 2 ? querylog::Found : querylog::Failed,
                           added == 70 ? -1 : added},
                    querylog::Shown{added % 3 ? std::nullopt : std::optional<long long>(added * 10),
                                    added % 5 == 0});
        }
        log.Flush();
    };
    // Sizes just below, at and just above 32, and 70, which is twice 32 and 6 more: 167 rows in
    // all. The odd code of row 40 falls in the third flush and the unknown time of row 70 in the
    // fourth.
    for (int batch : {1, 31, 32, 33, 70}) {
        add(batch);
    }
    const std::vector<Row> rows = Rows(path);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(added));
    for (int i = 0; i < added; ++i) {
        const Row& row = rows[static_cast<std::size_t>(i)];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(row.time, now + i * 40);
        EXPECT_EQ(row.address, "10.0.0." + std::to_string(i % 32));
        // The bytes come back as the Latin-1 characters they stood for, in UTF-8, so \xe7 takes
        // two bytes here and must be compared after the same conversion.
        EXPECT_EQ(row.code, i == 40 ? QString::fromLatin1("\xe7\x7f"
                                                          "1")
                                          .toStdString()
                                    : std::to_string(i));
        EXPECT_EQ(row.system, i % 4);
        EXPECT_EQ(row.outcome, i % 2 ? querylog::Found : querylog::Failed);
        if (i == 70) {
            EXPECT_TRUE(row.ms.isNull());
        } else {
            EXPECT_EQ(row.ms.toLongLong(), i);
        }
        if (i % 3) {
            EXPECT_TRUE(row.grams.isNull());
        } else {
            EXPECT_EQ(row.grams.toLongLong(), i * 10);
        }
        EXPECT_EQ(row.promotion, i % 5 == 0 ? 1 : 0);
    }
}

// A log that can no longer be written (its table gone under it) is reported once, closed,
// and left alone: later rows and flushes do nothing.
TEST(QueryLog, AWriteThatFailsClosesTheLogAndIsReportedOnce) {
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    qint64 now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    std::vector<std::string> reported;
    querylog::QueryLog log([&now] { return now; });
    ASSERT_TRUE(log.Open(path, 0, [&](const std::string& line) { reported.push_back(line); }));
    using querylog::Record;
    log.Add(Record{now, 0, "10.0.0.2", "1", 0, querylog::Found, 1});
    log.Flush();
    ASSERT_EQ(Rows(path).size(), 1u);
    {
        // A second connection in the same process, under a name of its own. The block ends before
        // removeDatabase for the same reason as in Rows().
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(other.open());
        QSqlQuery drop(other);
        ASSERT_TRUE(drop.exec("DROP TABLE consultas"));
        other.close();
    }
    QSqlDatabase::removeDatabase("other");
    // Forty rows in one second, but at most two to a slot, so the limit does not hold them back
    // and the Flush really has rows to write.
    for (int i = 0; i < 40; ++i) {
        log.Add(Record{now + 1000 + i, i % 32, "10.0.0.2", "2", 0, querylog::Found, 1});
    }
    log.Flush();
    EXPECT_FALSE(log.isOpen());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].rfind("Registro de consultas desligado: ", 0), 0u) << reported[0];
    log.Add(Record{now + 2000, 0, "10.0.0.2", "3", 0, querylog::Found, 1});
    log.Flush();
    EXPECT_EQ(reported.size(), 1u);
}

// A log of rows written through QueryLog, as the service writes them.
void WriteLog(const std::string& path, const std::vector<querylog::Record>& rows) {
    querylog::QueryLog log;
    ASSERT_TRUE(log.Open(path, 0, {}));
    for (const querylog::Record& r : rows) {
        log.Add(r);
    }
}

// The position is the number in the sistema column: 0 is Texto and 3 is Banco de dados. A number
// past the end, such as 7 in the next test, is shown as the number itself.
const std::array<std::string, 4> PortugueseSystems{"Texto", "Rede", "HTML", "Banco de dados"};

TEST(QueryReport, ExactColumnsOnAFixtureLog) {
    // The report prints local times, so the zone is fixed for the expected text. tzset makes the C
    // library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    const qint64 day = 86400000;
    const qint64 now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    using querylog::Record;
    WriteLog(path, {
                       {now - 40 * day, 0, "10.0.0.9", "111", 3, querylog::NotFound, 7}, // too old
                       {now - 3 * day, 0, "10.0.0.2", "555", 3, querylog::NotFound, 10},
                       {now - 2 * day, 1, "10.0.0.3", "7891", 3, querylog::Found, 20},
                       {now - day, 1, "10.0.0.3", "555", 3, querylog::NotFound, 30},
                       {now - day + 1000, 0, "10.0.0.2", "7891", 3, querylog::Found, 40},
                       {now - 3600000, 0, "10.0.0.2", "7891", 0, querylog::Found, 1},
                       {now - 60000, 1, "10.0.0.3", "42", 3, querylog::Failed, 2000},
                       {now - 1000, 1, "10.0.0.3", "P\xc3O", 0, querylog::NotFound, 3},
                       {now - 500, 1, "10.0.0.3", "42", 1, querylog::Offline, 9}, // no search
                       {now - 400, 1, "10.0.0.3", "43", 7, querylog::Found, 5},
                   });
    std::string error;
    const auto data = querylog::ReadReport(path, 30, now, error);
    ASSERT_TRUE(data) << error;
    // Columns are counted in characters: "PÃO" is three wide, "código" six.
    EXPECT_EQ(querylog::PlainReport(*data,
                                    querylog::TextsOf(LanguageCode::Portuguese, PortugueseSystems)),
              "Códigos não encontrados\n"
              "código  vezes  última\n"
              "555     2      2024-03-09 12:00:00\n"
              "PÃO     1      2024-03-10 11:59:59\n"
              "\n"
              "Códigos mais consultados\n"
              "código  vezes\n"
              "7891    3\n"
              "42      2\n"
              "555     2\n"
              "43      1\n"
              "PÃO     1\n"
              "\n"
              "Respostas por terminal\n"
              "terminal  respostas\n"
              "10.0.0.2  3\n"
              "10.0.0.3  6\n"
              "\n"
              "Tempo de resposta por sistema\n"
              "sistema         respostas  p50_ms  p99_ms\n"
              "Texto           2          1       3\n"
              "Banco de dados  5          30      2000\n"
              "7               1          5       5\n");
}

// Each field as a spreadsheet must read it back: RFC 4180 quoting, and no formula.
TEST(QueryReport, CsvFieldsReadBackAsTheyWere) {
    // The apostrophe against formulas goes in first and the quoting follows: =SUM(1,2) becomes
    // '=SUM(1,2), and its comma then puts quotes around the whole, apostrophe included. A
    // semicolon is quoted too, although the fields are separated by commas.
    const struct {
        const char* name;
        std::string code;
        std::string field;
    } cases[] = {
        {"Plain", "7891", "7891"},        {"Semicolon", "7;8", "\"7;8\""},
        {"Comma", "9,9", "\"9,9\""},      {"Quote", "say \"x\"", "\"say \"\"x\"\"\""},
        {"LineFeed", "1\n2", "\"1\n2\""}, {"CarriageReturn", "1\r2", "\"1\r2\""},
        {"Formula", "=1+1", "'=1+1"},     {"FormulaWithComma", "=SUM(1,2)", "\"'=SUM(1,2)\""},
        {"Minus", "-5", "'-5"},           {"Windows1252Letter", "P\xc3O", "PÃO"},
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("Consultas.db");
        // One row in a log of its own, so the table is the header and a single line, and a field
        // that was split or not closed shows in the comparison of the whole text.
        WriteLog(path, {{now - 1000, 0, "10.0.0.2", c.code, 0, querylog::Found, 1}});
        std::string error;
        const auto data = querylog::ReadReport(path, 30, now, error);
        ASSERT_TRUE(data) << error;
        const auto texts = querylog::TextsOf(LanguageCode::English, PortugueseSystems);
        EXPECT_EQ(querylog::CsvTable(
                      querylog::SectionTable(*data, querylog::ReportSection::MostAsked, texts)),
                  "code,times\r\n" + c.field + ",1\r\n");
    }
}

TEST(QueryReport, ALogThatCannotBeReadSaysWhy) {
    TempFolder folder;
    // Without the header of a SQLite file this text is refused when it is read. ReadReport must
    // then return nothing and fill in the error, instead of giving an empty report.
    folder.write("Consultas.db", "not a database, but long enough to be read as one......");
    std::string error;
    EXPECT_FALSE(querylog::ReadReport(folder.file("Consultas.db"), 30, 0, error));
    EXPECT_FALSE(error.empty());
}

// Answers and not-found codes per local hour, in a zone half an hour off UTC, where an hour
// counted in UTC would straddle two local ones.
TEST(QueryReport, CountsPerLocalHour) {
    // India is 5:30 ahead of UTC. 10:20 and 10:40 are 04:50 and 05:10 in UTC, two different hours,
    // while 11:00 is 05:30 and would join the second.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    TempFolder folder;
    const std::string path = folder.file("Consultas.db");
    const QDate date(2024, 3, 10);
    const auto at = [&](int h, int m, int s = 0) {
        return QDateTime(date, QTime(h, m, s), Qt::LocalTime).toMSecsSinceEpoch();
    };
    const qint64 now = at(20, 0);
    {
        // The log is destroyed at the end of this block, which writes its rows before ReadReport
        // opens the file.
        querylog::QueryLog log;
        ASSERT_TRUE(log.Open(path, 0, {}));
        using querylog::Record;
        const Record rows[] = {
            {at(10, 20), 0, "10.0.0.2", "7891", 0, querylog::Found, 1},
            {at(10, 40), 0, "10.0.0.2", "7891", 0, querylog::Found, 1},
            {at(11, 0), 1, "10.0.0.3", "555", 0, querylog::NotFound, 1},
            {at(13, 30), 1, "10.0.0.3", "556", 0, querylog::NotFound, 1},
            {at(13, 31), 1, "10.0.0.3", "7891", 0, querylog::Offline, -1},
        };
        for (const Record& r : rows) {
            log.Add(r);
        }
    }
    std::string error;
    const auto read = querylog::ReadReport(path, 1, now, error);
    ASSERT_TRUE(read) << error;
    const querylog::ReportData& tables = *read;
    // Three entries for 10, 11 and 13 o'clock: the hour from 12, without rows, is left out and not
    // listed with zeros.
    ASSERT_EQ(tables.perHour.size(), 3u);
    const struct {
        qint64 start;
        long answers, notFound;
    } expected[] = {{at(10, 0), 2, 0}, {at(11, 0), 1, 1}, {at(13, 0), 2, 1}};
    // In the hour from 13 the offline row counts as an answer but not as not found, so it has 2
    // answers and 1 not found.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tables.perHour[i].start, expected[i].start) << i;
        EXPECT_EQ(tables.perHour[i].answers, expected[i].answers) << i;
        EXPECT_EQ(tables.perHour[i].notFound, expected[i].notFound) << i;
    }
    // The variable belongs to the whole process, so UTC is set again for the tests that run after
    // this one.
    qputenv("TZ", "UTC");
    tzset();
}

} // namespace
