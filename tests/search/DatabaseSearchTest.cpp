#include "search/DatabaseSearch.h"
#include "search/DatabaseFixture.h"
#include "search/PostgresServer.h"
#include "search/SearchSystems.h"
#include "search/SqlFixture.h"
#include "settings/SettingsFile.h"
#include "support/AnswerText.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

Settings SqliteSettings(const std::string& file) {
    return SqliteSearchSettings(file, 2);
}

class SqliteSearch : public ::testing::TestWithParam<DbCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        ASSERT_EQ(MakeSqlite(folder_->file("loja.db"), ProductStatements("REAL")), "");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static TempFolder* folder_;
};
TempFolder* SqliteSearch::folder_ = nullptr;

// One case of the table on the database that settings point at.
void ExpectCase(Settings settings, const DbCase& c) {
    if (c.consulta != nullptr) {
        settings.BancoConsulta = c.consulta;
    }
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    const search::Answer answer = search.SearchNow(c.code);
    EXPECT_EQ(answer, c.answer);
    const bool failed = c.answer.find("Falha") != std::string::npos;
    EXPECT_EQ(answer.outcome, failed             ? search::Outcome::Failed
                              : c.answer.empty() ? search::Outcome::NotFound
                                                 : search::Outcome::Found);
    EXPECT_EQ(log.size(), failed ? 1u : 0u) << "one log line per failure, none otherwise";
    for (const std::string& line : log) {
        EXPECT_TRUE(settings.BancoSenha.empty() ||
                    line.find(settings.BancoSenha) == std::string::npos)
            << line;
    }
}

TEST_P(SqliteSearch, AnswersTheCode) {
    ExpectCase(SqliteSettings(folder_->file("loja.db")), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, SqliteSearch, ::testing::ValuesIn(DbCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Configuracao.ini is Windows-1252 throughout: a Consulta naming columns with accents and
// holding an accented literal reaches the database as written.
TEST(SqliteSearch, ConsultaIsReadAsWindows1252LikeTheRestOfTheFile) {
    TempFolder folder;
    const std::string base = folder.file("loja.db");
    ASSERT_EQ(MakeSqlite(
                  base, {QString::fromUtf8("CREATE TABLE produtos_pt (código TEXT, descrição TEXT, "
                                           "preço NUMERIC(10,2), observação TEXT)"),
                         QString::fromUtf8("INSERT INTO produtos_pt VALUES ('7891', 'AÇÚCAR "
                                           "CRISTAL', 4.5, 'PROMOÇÃO')")}),
              "");
    folder.write(
        "Configuracao.ini",
        "[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\nDriver=QSQLITE\r\nBase=" + base +
            "\r\nConsulta=SELECT descri\xE7\xE3o, pre\xE7o, observa\xE7\xE3o || ' A\xC7\xDA"
            "CAR' FROM produtos_pt WHERE c\xF3"
            "digo = :codigo\r\n");
    const Settings settings = settings::LoadSettings(folder.path());
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(search.SearchNow("7891"), "7891;A\xC7\xDA"
                                        "CAR CRISTAL;450;PROMO\xC7\xC3O A\xC7\xDA"
                                        "CAR;");
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(SqliteSearchFailure, MissingFileFailsAndIsNotCreated) {
    TempFolder folder;
    const Settings settings = SqliteSettings(folder.file("nenhum.db"));
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(search.SearchNow("7891"), "7891;Falha no banco de dados;;;");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Banco de dados: ", 0), 0u) << log[0];
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("nenhum.db"))));
}

TEST(SqliteSearchFailure, TheFileThatAppearsLaterIsOpenedAtTheNextCode) {
    TempFolder folder;
    const Settings settings = SqliteSettings(folder.file("loja.db"));
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(search.SearchNow("7891"), "7891;Falha no banco de dados;;;");
    ASSERT_EQ(MakeSqlite(folder.file("loja.db"), ProductStatements("REAL")), "");
    EXPECT_EQ(search.SearchNow("7891"), "7891;ARROZ TIPO 1 5KG;990;OFERTA;");
    EXPECT_EQ(log.size(), 1u) << (log.empty() ? "" : log.back());
}

// A terminal whose connection is replaced or closed while its code is in the database
// does not get that code's answer on the next connection of its slot; other slots, and
// codes sent after the change, are answered.
TEST(SqliteSearchFailure, AnAnswerForAForgottenSlotIsDropped) {
    TempFolder folder;
    ASSERT_EQ(MakeSqlite(folder.file("loja.db"), ProductStatements("REAL")), "");
    const Settings settings = SqliteSettings(folder.file("loja.db"));
    SearchSystems systems(settings);
    std::vector<std::pair<int, std::string>> shown;
    auto ask = [&](int slot, const char* code) {
        systems.PesquisaBanco(slot, code, [&shown, slot](const search::Answer& answer) {
            shown.emplace_back(slot, search::AnswerString(answer));
        });
    };
    ask(3, "7891");
    ask(4, "7891");
    systems.Forget(3); // before the answers reach the event loop
    ask(3, "7892");
    ASSERT_TRUE(WaitUntil([&] { return shown.size() >= 2; }));
    Pump(300);
    std::sort(shown.begin(), shown.end());
    const std::vector<std::pair<int, std::string>> want = {
        {3, "7892;FEIJAO;123450;;"}, {4, "7891;ARROZ TIPO 1 5KG;990;OFERTA;"}};
    EXPECT_EQ(shown, want);
}

// One code on a connection kept from the codes before it, after the table's owner ran
// statements on the database meanwhile.
struct KeptStep {
    const char* name;
    QStringList before;   // run by the owner first; the statement of the code before must
                          // hold no lock on the table, or they wait and fail
    const char* consulta; // nullptr: the default Consulta
    std::string answer;
};

// The prepared statement of a connection is kept from code to code: every edit of the
// table, a table replaced by one of other column types and a Consulta changed in the
// settings are seen by the next code, without a failure.
const KeptStep KeptSteps[] = {
    {"Found", {}, nullptr, "7891;ARROZ TIPO 1 5KG;990;OFERTA;"},
    {"AnEditIsSeenByTheNextCode",
     {"UPDATE produtos SET preco = 10.5 WHERE codigo = '7891'"},
     nullptr,
     "7891;ARROZ TIPO 1 5KG;1050;OFERTA;"},
    {"ATableReplacedByOtherTypesIsRead",
     {"DROP TABLE produtos",
      "CREATE TABLE produtos (codigo VARCHAR(20), descricao VARCHAR(40), preco VARCHAR(20), "
      "observacao VARCHAR(40))",
      "INSERT INTO produtos VALUES ('7891', 'ARROZ NOVO', '9,99', NULL)"},
     nullptr,
     "7891;ARROZ NOVO;9,99;;"},
    {"ANewConsultaAtTheNextCode",
     {},
     "SELECT observacao, preco, descricao FROM produtos WHERE codigo = :codigo",
     "7891;;9,99;ARROZ NOVO;"},
    {"TheFirstConsultaAgain", {}, nullptr, "7891;ARROZ NOVO;9,99;;"},
};

// Runs the steps in turn on one worker; run executes a step's statements as the owner.
void ExpectKeptSteps(Settings settings, const std::function<std::string(const QStringList&)>& run) {
    const std::string first = settings.BancoConsulta;
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    for (const KeptStep& step : KeptSteps) {
        SCOPED_TRACE(step.name);
        if (!step.before.isEmpty()) {
            ASSERT_EQ(run(step.before), "");
        }
        settings.BancoConsulta = step.consulta != nullptr ? step.consulta : first;
        EXPECT_EQ(search.SearchNow("7891"), step.answer);
    }
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(search.workerCount(), 1);
}

TEST(KeptStatement, SqliteSeesEveryChangeAndHoldsNoLockBetweenCodes) {
    TempFolder folder;
    const std::string base = folder.file("loja.db");
    ASSERT_EQ(MakeSqlite(base, ProductStatements("REAL")), "");
    // A write waits for no reader (SQLite's busy time-out of the owner's connection ends
    // with "database is locked" while a statement of the search still holds the file).
    ExpectKeptSteps(SqliteSettings(base), [&base](const QStringList& statements) {
        QStringList all{"PRAGMA busy_timeout = 200"};
        all += statements;
        return MakeSqlite(base, all);
    });
}

// A database server that accepts connections and never says a word.
TEST(SilentDatabase, FailsAtTheLimitWithoutHoldingTheEventLoopOrThePassword) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) {
            held.emplace_back(s);
        }
    });
    Settings s;
    s.BancoDriver = "QPSQL";
    s.BancoServidor = "127.0.0.1";
    s.BancoPorta = silent.serverPort();
    s.BancoBase = "loja";
    s.BancoUsuario = "caixa";
    s.BancoSenha = "s3nh4-secreta";
    s.BancoTempoLimite = 1;
    DatabaseSearch search(s, 2);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });

    QElapsedTimer clock;
    clock.start();
    std::string first, second;
    qint64 firstAt = -1;
    search.Search("7891", [&](const search::Answer& a) {
        first = search::AnswerString(a);
        firstAt = clock.elapsed();
    });
    search.Search("7892", [&](const search::Answer& a) { second = search::AnswerString(a); });
    EXPECT_TRUE(first.empty()) << "never answered before the query ran";
    // The event loop keeps running meanwhile: a timer due in 100 ms fires on time.
    qint64 tickAt = -1;
    QTimer::singleShot(100, [&] { tickAt = clock.elapsed(); });
    ASSERT_TRUE(WaitUntil([&] { return !first.empty() && !second.empty(); }, 5000));
    EXPECT_GE(tickAt, 100);
    EXPECT_LT(tickAt, 500);
    EXPECT_EQ(first, "7891;Falha no banco de dados;;;");
    EXPECT_EQ(second, "7892;Falha no banco de dados;;;");
    EXPECT_GE(firstAt, 950);
    EXPECT_LT(firstAt, 2500);
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("s3nh4"), std::string::npos) << line;
    }
}

Settings PostgresSettings(const PostgresServer& pg) {
    return PostgresSearchSettings(pg, 2);
}

// The same table of cases on a real PostgreSQL server, the prices in a NUMERIC column. One
// server for the whole table: ctest runs every test in a process of its own, and a new
// cluster takes seconds.
TEST(PostgresSearch, AnswersTheTableOfCases) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(ProductStatements("NUMERIC(12,2)")), "");
    for (const DbCase& c : DbCases) {
        SCOPED_TRACE(c.name);
        ExpectCase(PostgresSettings(pg), c);
    }
}

// The server checks the login: the right password is what makes the cases above answer.
TEST(PostgresSearch, AWrongPasswordFailsAndIsNeverLogged) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(ProductStatements("NUMERIC(12,2)")), "");
    Settings s = PostgresSettings(pg);
    s.BancoSenha = "senha-errada";
    DatabaseSearch search(s, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(search.SearchNow("7891"), "7891;Falha no banco de dados;;;");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("password"), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find("senha-errada"), std::string::npos) << log[0];
    s.BancoSenha = PostgresServer::Password; // read again at the next code
    EXPECT_EQ(search.SearchNow("7891"), "7891;ARROZ TIPO 1 5KG;990;OFERTA;");
}

// PostgreSQL plans a prepared statement once: the replaced table's other column types make
// the kept statement fail once, and the code is answered on a fresh connection.
TEST(KeptStatement, PostgresSeesEveryChangeAndHoldsNoLockBetweenCodes) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(ProductStatements("NUMERIC(12,2)")), "");
    // DROP TABLE waits for the lock of a statement still open on the table.
    ExpectKeptSteps(PostgresSettings(pg), [&pg](const QStringList& statements) {
        QStringList all{"SET lock_timeout = '2s'"};
        all += statements;
        return pg.run(all);
    });
}

// Answers the codes at once, each on its own worker while the query sleeps; returns the
// answers in the order of codes.
std::vector<std::string> SearchTogether(DatabaseSearch& search,
                                        const std::vector<std::string>& codes) {
    std::vector<std::string> answers(codes.size());
    int left = static_cast<int>(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        search.Search(codes[i], [&answers, &left, i](const search::Answer& a) {
            answers[i] = search::AnswerString(a);
            --left;
        });
    }
    EXPECT_TRUE(WaitUntil([&left] { return left == 0; }, 10000));
    return answers;
}

// The server goes down between two codes and comes back on the same port: the code asked
// while it is down fails within the limit, and once it is back every worker answers again,
// each reopening the connection that the stop cut.
TEST(PostgresSearch, AServerStoppedInTheMiddleFailsThenAnswersOnceBack) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(ProductStatements("NUMERIC(12,2)")), "");
    Settings s = PostgresSettings(pg);
    const std::string plain = s.BancoConsulta;
    // Slow enough that four codes asked together take one worker each.
    const std::string sleeping = "SELECT descricao, preco, observacao FROM produtos "
                                 "CROSS JOIN pg_sleep(0.3) WHERE codigo = :codigo";
    DatabaseSearch search(s, 4);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    const std::vector<std::string> codes{"7891", "7892", "7893", "7894"};
    const std::vector<std::string> found{"7891;ARROZ TIPO 1 5KG;990;OFERTA;",
                                         "7892;FEIJAO;123450;;", "7893;SAL;99;;",
                                         "7894;CAFE, MOIDO;1235;A,B;"};

    s.BancoConsulta = sleeping;
    EXPECT_EQ(SearchTogether(search, codes), found) << "every worker has its connection open";
    s.BancoConsulta = plain;

    ASSERT_TRUE(pg.stop()) << pg.error();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(search.SearchNow("7891"), "7891;Falha no banco de dados;;;");
    EXPECT_LT(clock.elapsed(), s.BancoTempoLimite * 1000 + 1000);
    EXPECT_EQ(log.size(), 1u);

    ASSERT_TRUE(pg.start()) << pg.error();
    s.BancoConsulta = sleeping;
    EXPECT_EQ(SearchTogether(search, codes), found) << "no worker keeps a cut connection";
    s.BancoConsulta = plain;
    EXPECT_EQ(search.SearchNow("7892"), "7892;FEIJAO;123450;;");
    EXPECT_EQ(log.size(), 1u) << (log.empty() ? "" : log.back());
}

TEST(DatabaseSettings, PasswordFileIsOwnerOnlyAndKeysRoundTrip) {
    TempFolder folder;
    folder.write("Configuracao.ini", "[Registro]\r\nAtivo=0\r\nDias=30\r\n");
    ::chmod(folder.file("Configuracao.ini").c_str(), 0644);
    SettingsFields f;
    f.edBancoDriver = "QPSQL";
    f.edBancoServidor = "10.0.0.5";
    f.edBancoPorta = "5433";
    f.edBancoBase = "loja";
    f.edBancoUsuario = "caixa";
    f.edBancoSenha = "s3nh4";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 3, f));
    struct stat st {};
    ASSERT_EQ(::stat(folder.file("Configuracao.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const Settings s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.Sistema_Pesquisa, 3);
    EXPECT_EQ(s.BancoDriver, "QPSQL");
    EXPECT_EQ(s.BancoServidor, "10.0.0.5");
    EXPECT_EQ(s.BancoPorta, 5433);
    EXPECT_EQ(s.BancoSenha, "s3nh4");
    EXPECT_EQ(s.BancoConsulta, Settings().BancoConsulta) << "an empty Consulta is the default";
    EXPECT_EQ(s.BancoTempoLimite, 5);
    EXPECT_FALSE(s.RegistroAtivo) << "[Registro] survives a save from the window";
    EXPECT_EQ(s.RegistroDias, 30);

    TempFolder fresh;
    ASSERT_TRUE(settings::SaveSettings(fresh.path(), 9, 3, f));
    ASSERT_EQ(::stat(fresh.file("Configuracao.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file too";
}

} // namespace
