#include "search/DatabaseFixture.h"
#include "search/DatabaseSearch.h"
#include "search/PostgresServer.h"
#include "search/SearchSystems.h"
#include "search/SqlFixture.h"
#include "support/AnswerText.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// The database search under terminals that ask faster than it answers: code 999 is slow
// (a query that would run for minutes), every other code is answered at once.
namespace {

constexpr const char* Found7891 = "7891;ARROZ TIPO 1 5KG;990;OFERTA;";

// SQLite: a recursive count to two thousand million, only for 999.
constexpr const char* SqliteSlow =
    "SELECT descricao, preco, observacao FROM produtos WHERE codigo = :codigo AND CASE WHEN "
    "codigo = '999' THEN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
    "WHERE x < 2000000000) SELECT count(*) FROM c) ELSE 1 END > 0";
// PostgreSQL: thirty seconds of sleep, only for 999.
constexpr const char* PostgresSlow =
    "SELECT descricao, preco, observacao FROM produtos WHERE codigo = :codigo AND CASE WHEN "
    "codigo = '999' THEN (SELECT true FROM pg_sleep(30)) ELSE true END";

QStringList SlowStatements(const QString& decimalType) {
    QStringList statements = ProductStatements(decimalType);
    statements << "INSERT INTO produtos VALUES ('999', 'LENTO', 1, 100, '1', NULL)";
    return statements;
}

class SqliteSlots : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MakeSqlite(folder_.file("loja.db"), SlowStatements("REAL")), "");
        settings_ = SqliteSearchSettings(folder_.file("loja.db"), 2);
        settings_.BancoConsulta = SqliteSlow;
    }
    TempFolder folder_;
    Settings settings_;
};

// Every answer that reaches a terminal, with its slot, in the order they came.
struct Shown {
    std::vector<std::pair<int, std::string>> answers;
    void ask(SearchSystems& systems, int slot, const std::string& code) {
        systems.PesquisaBanco(slot, code, [this, slot](const search::Answer& a) {
            answers.emplace_back(slot, search::AnswerString(a));
        });
    }
};

// The slow code's failure at its limit must not replace the screen of the code sent after
// it, and its query must not keep the newer code waiting.
TEST_F(SqliteSlots, ANewerCodeOfTheSlotIsTheOnlyOneAnswered) {
    SearchSystems systems(settings_);
    Shown shown;
    shown.ask(systems, 5, "999");
    shown.ask(systems, 5, "7891");
    ASSERT_TRUE(WaitUntil([&] { return !shown.answers.empty(); }, 5000));
    Pump(settings_.BancoTempoLimite * 1000 + 500);
    const std::vector<std::pair<int, std::string>> want{{5, Found7891}};
    EXPECT_EQ(shown.answers, want);
}

// Four terminals wait on the slow code; a fifth is answered from the database at once,
// not failed for want of a worker.
TEST_F(SqliteSlots, FourSlowCodesHoldNoOtherTerminal) {
    SearchSystems systems(settings_);
    Shown shown;
    for (int slot = 0; slot < 4; ++slot) {
        shown.ask(systems, slot, "999");
    }
    Pump(100); // the slow queries run
    shown.ask(systems, 4, "7891");
    ASSERT_TRUE(WaitUntil([&] { return shown.answers.size() == 5; }, 5000));
    EXPECT_EQ(shown.answers.front(), std::make_pair(4, std::string(Found7891)));
    for (std::size_t i = 1; i < shown.answers.size(); ++i) {
        EXPECT_EQ(shown.answers[i].second, "999;Falha no banco de dados;;;");
    }
}

// Codes sent together may run one after the other on one worker; one sent with a slow
// code is not held by it to the slow one's limit, but given a worker of its own.
TEST_F(SqliteSlots, ACodeSentWithASlowOneIsNotHeldByIt) {
    SearchSystems systems(settings_);
    Shown shown;
    shown.ask(systems, 0, "999");
    shown.ask(systems, 1, "7891");
    ASSERT_TRUE(WaitUntil([&] { return shown.answers.size() == 2; }, 5000));
    const std::vector<std::pair<int, std::string>> want{{1, Found7891},
                                                        {0, "999;Falha no banco de dados;;;"}};
    EXPECT_EQ(shown.answers, want);
}

// A query past its limit is stopped: its worker, the only one, answers the next code.
TEST_F(SqliteSlots, AtTheLimitTheQueryIsStoppedAndItsWorkerFree) {
    settings_.BancoTempoLimite = 1;
    DatabaseSearch search(settings_, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(search.SearchNow("999"), "999;Falha no banco de dados;;;");
    EXPECT_EQ(search.SearchNow("7891"), Found7891);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no answer within 1 s"), std::string::npos) << log[0];
}

// The limit is each code's own, read from the settings when it is sent: a code sent after
// the limit was shortened fails at its short limit, not at the long one of a code before.
TEST_F(SqliteSlots, AShorterLimitSetMeanwhileEndsItsCodeFirst) {
    settings_.BancoTempoLimite = 600;
    SearchSystems systems(settings_);
    Shown shown;
    shown.ask(systems, 1, "999");
    settings_.BancoTempoLimite = 1;
    shown.ask(systems, 2, "999");
    ASSERT_TRUE(WaitUntil([&] { return !shown.answers.empty(); }, 5000));
    const std::vector<std::pair<int, std::string>> want{{2, "999;Falha no banco de dados;;;"}};
    EXPECT_EQ(shown.answers, want);
}

// A terminal that sends ten thousand codes without waiting holds one of them in the
// queue: only the last is answered, on one worker.
TEST_F(SqliteSlots, AFloodingTerminalHoldsOneCodeInTheQueue) {
    settings_.BancoConsulta = Settings().BancoConsulta;
    SearchSystems systems(settings_);
    Shown shown;
    for (int i = 0; i < 10000; ++i) {
        shown.ask(systems, 7, i % 2 == 0 ? "999" : "7892");
    }
    shown.ask(systems, 7, "7891");
    shown.ask(systems, 8, "7893");
    ASSERT_TRUE(WaitUntil([&] { return shown.answers.size() >= 2; }, 5000));
    Pump(200);
    std::sort(shown.answers.begin(), shown.answers.end());
    const std::vector<std::pair<int, std::string>> want{{7, Found7891}, {8, "7893;SAL;99;;"}};
    EXPECT_EQ(shown.answers, want);
    EXPECT_LE(systems.database().workerCount(), 3);
}

// Thirty-two terminals ask together, round after round, half of them replacing their code at
// once: every terminal gets one answer a round, for its newest code, whichever worker runs it.
TEST_F(SqliteSlots, ManyTerminalsTogetherGetOneAnswerEachForTheirNewestCode) {
    settings_.BancoConsulta = Settings().BancoConsulta;
    SearchSystems systems(settings_);
    const std::vector<std::pair<std::string, std::string>> products{
        {"7891", Found7891}, {"7892", "7892;FEIJAO;123450;;"}, {"7893", "7893;SAL;99;;"}};
    constexpr int Slots = 32;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Shown shown;
        std::vector<std::pair<int, std::string>> want;
        for (int slot = 0; slot < Slots; ++slot) {
            const auto& first = products[(slot + round) % products.size()];
            shown.ask(systems, slot, first.first);
            if (slot % 2 == 1) {
                const auto& newer = products[(slot + round + 1) % products.size()];
                shown.ask(systems, slot, newer.first);
                want.emplace_back(slot, newer.second);
            } else {
                want.emplace_back(slot, first.second);
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return shown.answers.size() >= Slots; }, 5000));
        Pump(5); // an answer too many would come now
        std::sort(shown.answers.begin(), shown.answers.end());
        EXPECT_EQ(shown.answers, want);
    }
    EXPECT_LE(systems.database().workerCount(), Slots);
}

Settings PostgresSlowSettings(const PostgresServer& pg) {
    Settings s = PostgresSearchSettings(pg, 3);
    s.BancoConsulta = PostgresSlow;
    return s;
}

// The same on a real PostgreSQL server, whose statements end by the server's own limit
// too: a newer code replaces the slow one of its slot, four slow codes hold no fifth, and
// the slow ones fail at the limit with their workers free again.
TEST(PostgresSlots, NewestCodeOnlyAndNoTerminalHeldBySlowOnes) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(SlowStatements("NUMERIC(12,2)")), "");
    const Settings s = PostgresSlowSettings(pg);
    {
        SearchSystems systems(s);
        Shown shown;
        shown.ask(systems, 5, "999");
        Pump(300); // the slow query runs
        shown.ask(systems, 5, "7891");
        ASSERT_TRUE(WaitUntil([&] { return !shown.answers.empty(); }, 5000));
        Pump(s.BancoTempoLimite * 1000 + 500);
        const std::vector<std::pair<int, std::string>> want{{5, Found7891}};
        EXPECT_EQ(shown.answers, want);
    }
    {
        SearchSystems systems(s);
        Shown shown;
        for (int slot = 0; slot < 4; ++slot) {
            shown.ask(systems, slot, "999");
        }
        Pump(300);
        shown.ask(systems, 4, "7891");
        ASSERT_TRUE(WaitUntil([&] { return shown.answers.size() == 5; }, 8000));
        EXPECT_EQ(shown.answers.front(), std::make_pair(4, std::string(Found7891)));
    }
    {
        DatabaseSearch search(s, 1);
        EXPECT_EQ(search.SearchNow("999"), "999;Falha no banco de dados;;;");
        EXPECT_EQ(search.SearchNow("7891"), Found7891);
    }
}

} // namespace
