#include "search/DatabaseFixture.h"
#include "search/DatabaseSearch.h"
#include "support/AnswerText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The SQLite search reads its kept statement itself: every storage class in every kind of
// column, every way a Consulta may name the code and every error must come out as they
// always did, answer and log line alike.
namespace {

// One row per storage class a shop's table may hold, in columns of every declared kind.
QStringList TypeStatements() {
    return {
        "CREATE TABLE tipos (codigo TEXT PRIMARY KEY, descricao TEXT, preco REAL, "
        "centavos INTEGER, valor NUMERIC(10,2), obs VARCHAR(40), promo REAL, fim TEXT, "
        "dado BLOB)",
        "INSERT INTO tipos VALUES ('real', 'ARROZ', 9.9, 990, 9.9, 'UN', NULL, NULL, NULL)",
        "INSERT INTO tipos VALUES ('meio', 'MEIO', 1.005, 101, 1.005, NULL, NULL, NULL, NULL)",
        "INSERT INTO tipos VALUES ('nulo', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
        // UTF-8 in the file: accents of Windows-1252, the euro sign and a letter it lacks.
        "INSERT INTO tipos VALUES ('acento', 'A\u00C7\u00DACAR \u0100', 4.5, 450, 4.5, "
        "'P\u00C3O \u20AC', NULL, NULL, NULL)",
        // A blob is read as UTF-8 text ("\u00E7\u00E3").
        "INSERT INTO tipos VALUES ('blob', X'C3A7C3A3', 1, 100, 1, NULL, NULL, NULL, "
        "X'C3A7C3A3')",
        // A REAL column keeps a text that is no number as text, and 10 as the real 10.0;
        // a NUMERIC column keeps 10 as the integer 10.
        "INSERT INTO tipos VALUES ('texto', 'TEXTO', 'abc', 'x', 'nove', 12, NULL, NULL, NULL)",
        "INSERT INTO tipos VALUES ('dez', 'DEZ', 10, 1000, 10, NULL, NULL, NULL, NULL)",
        "INSERT INTO tipos VALUES ('grande', 'GRANDE', 1e300, 1, 1, NULL, NULL, NULL, NULL)",
        "INSERT INTO tipos VALUES ('promo', 'CAFE', 12.35, 1235, 12.35, 'KG', 9.99, "
        "'2030-01-31', NULL)",
    };
}

constexpr const char* Plain = "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo";

struct StatementCase {
    const char* name;
    const char* consulta; // nullptr: Plain
    const char* code;
    std::string answer;
    std::string logged; // the failure's log line; empty when none
};

const StatementCase StatementCases[] = {
    // Column values.
    {"RealPrice", nullptr, "real", "real;ARROZ;990;UN;", ""},
    {"RealRoundsAsWritten", nullptr, "meio", "meio;MEIO;101;;", ""},
    {"NullEverywhere", nullptr, "nulo", "nulo;;;;", ""},
    {"Utf8BecomesWindows1252", nullptr, "acento",
     "acento;A\xC7\xDA"
     "CAR ?;450;P\xC3O \x80;",
     ""},
    {"BlobIsUtf8Text", "SELECT descricao, preco, dado FROM tipos WHERE codigo = :codigo", "blob",
     "blob;\xE7\xE3;100;\xE7\xE3;", ""},
    {"TextInARealColumnPassesUnchanged", nullptr, "texto", "texto;TEXTO;abc;12;", ""},
    {"WholeRealIsAnAmount", nullptr, "dez", "dez;DEZ;1000;;", ""},
    {"IntegerColumnIsCents", "SELECT descricao, centavos, obs FROM tipos WHERE codigo = :codigo",
     "real", "real;ARROZ;990;UN;", ""},
    {"TextInAnIntegerColumn", "SELECT descricao, centavos, obs FROM tipos WHERE codigo = :codigo",
     "texto", "texto;TEXTO;x;12;", ""},
    {"IntegerInANumericColumnIsAnAmount",
     "SELECT descricao, valor, obs FROM tipos WHERE codigo = :codigo", "dez", "dez;DEZ;1000;;", ""},
    {"TextInANumericColumn", "SELECT descricao, valor, obs FROM tipos WHERE codigo = :codigo",
     "texto", "texto;TEXTO;nove;12;", ""},
    {"ExpressionsTakeTheValuesType",
     "SELECT descricao || '', preco * 1, centavos + 0 FROM tipos WHERE codigo = :codigo", "real",
     "real;ARROZ;990;990;", ""},
    {"IntegerExpressionIsCents",
     "SELECT descricao, centavos + 0, obs FROM tipos WHERE codigo = :codigo", "meio",
     "meio;MEIO;101;;", ""},
    {"UnshowablePriceFails", nullptr, "grande", "grande;Falha no banco de dados;;;",
     "Banco de dados: the price 1e+300 of code grande cannot be shown"},
    {"OneColumnOnly", "SELECT descricao FROM tipos WHERE codigo = :codigo", "real", "real;ARROZ;;;",
     ""},
    {"PromotionColumns",
     "SELECT descricao, preco, obs, promo, fim FROM tipos WHERE codigo = :codigo", "promo",
     "promo;CAFE;1235;KG;999;2030-01-31;", ""},
    {"NoPromotionWhereNull",
     "SELECT descricao, preco, obs, promo, fim FROM tipos WHERE codigo = :codigo", "real",
     "real;ARROZ;990;UN;", ""},
    {"NotFound", nullptr, "nada", "", ""},
    // The ways a Consulta may name the code.
    {"CodeTwice",
     "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo AND :codigo <> ''", "real",
     "real;ARROZ;990;UN;", ""},
    {"NoPlaceholder", "SELECT descricao, preco, obs FROM tipos WHERE codigo = 'real'", "xyz",
     "xyz;ARROZ;990;UN;", ""},
    {"PlaceholderInALiteralIsText",
     "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo AND obs <> ':codigo'", "real",
     "real;ARROZ;990;UN;", ""},
    {"PlaceholderOnlyInAComment",
     "SELECT descricao, preco, obs FROM tipos WHERE codigo = 'real' /* :codigo */", "real",
     "real;Falha no banco de dados;;;", "Banco de dados: Parameter count mismatch"},
    {"QuestionMark", "SELECT descricao, preco, obs FROM tipos WHERE codigo = ?", "real",
     "real;Falha no banco de dados;;;", "Banco de dados: Parameter count mismatch"},
    {"AtSign", "SELECT descricao, preco, obs FROM tipos WHERE codigo = @codigo", "real",
     "real;Falha no banco de dados;;;", "Banco de dados: Parameter count mismatch"},
    {"DollarSign", "SELECT descricao, preco, obs FROM tipos WHERE codigo = $codigo", "real",
     "real;Falha no banco de dados;;;", "Banco de dados: Parameter count mismatch"},
    // A placeholder of another name (letter case counts) is bound to NULL.
    {"OtherLetterCaseIsAnotherPlaceholder",
     "SELECT descricao, preco, obs FROM tipos WHERE codigo = :Codigo", "real", "", ""},
    {"AnotherPlaceholderAfterIsNull",
     "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo AND :outro IS NULL", "real",
     "real;ARROZ;990;UN;", ""},
    {"AnotherPlaceholderBeforeIsNull",
     "SELECT descricao, preco, obs FROM tipos WHERE :outro IS NULL AND codigo = :codigo", "real",
     "real;ARROZ;990;UN;", ""},
    // Errors.
    {"TrailingSemicolon", "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo;  ",
     "real", "real;ARROZ;990;UN;", ""},
    {"TwoStatements", "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo; SELECT 1",
     "real", "real;Falha no banco de dados;;;",
     "Banco de dados: not an error Unable to execute multiple statements at a time"},
    {"SyntaxError", "SELEC descricao FROM tipos WHERE codigo = :codigo", "real",
     "real;Falha no banco de dados;;;",
     "Banco de dados: near \"SELEC\": syntax error Unable to execute statement"},
    {"NoSuchColumn", "SELECT nome, preco, obs FROM tipos WHERE codigo = :codigo", "real",
     "real;Falha no banco de dados;;;",
     "Banco de dados: no such column: nome Unable to execute statement"},
    {"ErrorWhileRunning",
     "SELECT descricao, abs(-9223372036854775807 - 1), obs FROM tipos WHERE codigo = :codigo",
     "real", "real;Falha no banco de dados;;;",
     "Banco de dados: integer overflow Unable to fetch row"},
    {"WriteOnTheReadOnlyFile", "UPDATE tipos SET preco = 1 WHERE codigo = :codigo", "real",
     "real;Falha no banco de dados;;;",
     "Banco de dados: attempt to write a readonly database Unable to fetch row"},
    {"OnlySpaces", "   ", "real", "real;Falha no banco de dados;;;",
     "Banco de dados: No query Unable to fetch row"},
};

class SqliteStatement : public ::testing::TestWithParam<StatementCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        ASSERT_EQ(MakeSqlite(folder_->file("tipos.db"), TypeStatements()), "");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static TempFolder* folder_;
};
TempFolder* SqliteStatement::folder_ = nullptr;

// Each case twice on one worker: on a fresh connection, then on the statement kept from the
// first code (or, after a failure, on the connection opened again).
TEST_P(SqliteStatement, AnswersAndLogsAsBefore) {
    const StatementCase& c = GetParam();
    Settings settings = SqliteSearchSettings(folder_->file("tipos.db"), 5);
    settings.BancoConsulta = c.consulta != nullptr ? c.consulta : Plain;
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        const search::Answer answer = search.SearchNow(c.code);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(answer.outcome, !c.logged.empty()  ? search::Outcome::Failed
                                  : c.answer.empty() ? search::Outcome::NotFound
                                                     : search::Outcome::Found);
        const std::vector<std::string> want =
            c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged};
        EXPECT_EQ(log, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SqliteStatement, ::testing::ValuesIn(StatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One worker, one connection: Consultas read by the search itself and Consultas left to the
// driver follow each other, and the table is replaced under the kept statement; every code
// is answered by the Consulta and the table of its own moment.
TEST(SqliteStatementSteps, ConsultasOfEveryFormFollowEachOtherOnOneConnection) {
    TempFolder folder;
    const std::string base = folder.file("tipos.db");
    ASSERT_EQ(MakeSqlite(base, TypeStatements()), "");
    Settings settings = SqliteSearchSettings(base, 5);
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    struct Step {
        const char* consulta;
        const char* code;
        std::string answer;
    };
    const Step steps[] = {
        {Plain, "real", "real;ARROZ;990;UN;"},
        {Plain, "acento",
         "acento;A\xC7\xDA"
         "CAR ?;450;P\xC3O \x80;"},
        {"SELECT descricao, preco, obs FROM tipos WHERE codigo = ?", "real",
         "real;Falha no banco de dados;;;"},
        {Plain, "dez", "dez;DEZ;1000;;"},
        {"SELECT obs, centavos, descricao, promo, fim FROM tipos WHERE codigo = :codigo", "promo",
         "promo;KG;1235;CAFE;999;2030-01-31;"},
        {"SELECT descricao, preco, obs FROM tipos WHERE :outro IS NULL AND codigo = :codigo",
         "real", "real;ARROZ;990;UN;"},
        {Plain, "nada", ""},
        {Plain, "real", "real;ARROZ;990;UN;"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.consulta) + " / " + step.code);
        settings.BancoConsulta = step.consulta;
        EXPECT_EQ(search.SearchNow(step.code), step.answer);
    }
    EXPECT_EQ(log, std::vector<std::string>{"Banco de dados: Parameter count mismatch"});
    // The kept statement of Plain, after its table was replaced by one whose price is text:
    // the declared type is read again (a REAL column would make "9,99" the text it is anyway,
    // an INTEGER one "5" five cents; a TEXT one keeps "5" as it stands).
    ASSERT_EQ(MakeSqlite(base, {"DROP TABLE tipos",
                                "CREATE TABLE tipos (codigo TEXT, descricao TEXT, preco TEXT, "
                                "obs TEXT)",
                                "INSERT INTO tipos VALUES ('real', 'NOVO', '5', NULL)"}),
              "");
    settings.BancoConsulta = Plain;
    EXPECT_EQ(search.SearchNow("real"), "real;NOVO;5;;");
    EXPECT_EQ(search.workerCount(), 1);
}

} // namespace

namespace {

// A query of a code that would count for minutes, stopped at its one-second limit: its
// statement is reset at once, so the shop's program writes the file straight away, and the
// same connection answers the next code with what was written.
TEST(SqliteInterrupted, TheStoppedQueryHoldsNoLockAndItsConnectionAnswersOn) {
    TempFolder folder;
    const std::string base = folder.file("tipos.db");
    QStringList statements = TypeStatements();
    statements << "INSERT INTO tipos VALUES ('lento', 'LENTO', 1, 100, 1, NULL, NULL, NULL, NULL)";
    ASSERT_EQ(MakeSqlite(base, statements), "");
    Settings settings = SqliteSearchSettings(base, 1);
    settings.BancoConsulta =
        "SELECT descricao, preco, obs FROM tipos WHERE codigo = :codigo AND CASE WHEN "
        ":codigo = 'lento' THEN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
        "FROM c WHERE x < 2000000000) SELECT count(*) FROM c) ELSE 1 END > 0";
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(search.SearchNow("real"), "real;ARROZ;990;UN;");
    EXPECT_EQ(search.SearchNow("lento"), "lento;Falha no banco de dados;;;");
    EXPECT_EQ(log, std::vector<std::string>{"Banco de dados: no answer within 1 s"});
    EXPECT_EQ(MakeSqlite(base, {"PRAGMA busy_timeout = 300",
                                "UPDATE tipos SET preco = 10.5 WHERE codigo = 'real'"}),
              "");
    EXPECT_EQ(search.SearchNow("real"), "real;ARROZ;1050;UN;");
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(search.workerCount(), 1);
}

} // namespace
