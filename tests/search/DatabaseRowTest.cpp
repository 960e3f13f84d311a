/*
 * Checks how a price column of the database becomes the price field of a search answer, in whole
 * cents. The first tests call the conversion functions directly, with no database. The later ones
 * create tables, point a DatabaseSearch at them and compare whole answers, using the same
 * expectation helpers for an SQLite file and a PostgreSQL server. Those helpers change the query
 * in their own Settings copy after the search is built, so that copy has to outlive the search.
 */
#include "search/DatabaseRow.h"
#include "search/DatabaseSearch.h"
#include "search/PostgresServer.h"
#include "search/SqlFixture.h"
#include "support/AnswerText.h"
#include "support/TempFolder.h"

#include <QString>
#include <gtest/gtest.h>
#include <limits>

namespace {

using search::PriceColumn;

// Matching ignores case and any length in brackets: "bigint" counts as INTEGER does, "VARCHAR(20)"
// as text. A name that fits no other rule, such as MONEY, falls to Decimal. BLOB is read as text,
// while an empty declaration stays a kind of its own, because then only the value can tell how to
// read it.
TEST(DatabasePriceColumn, DeclaredTypesByTheRulesOfAffinity) {
    struct Case {
        const char* declared;
        PriceColumn column;
    };
    for (const Case& c : {
             Case{"NUMERIC", PriceColumn::Decimal},
             Case{"NUMERIC(10,2)", PriceColumn::Decimal},
             Case{"DECIMAL(10,2)", PriceColumn::Decimal},
             Case{"decimal", PriceColumn::Decimal},
             Case{"REAL", PriceColumn::Decimal},
             Case{"DOUBLE PRECISION", PriceColumn::Decimal},
             Case{"FLOAT", PriceColumn::Decimal},
             Case{"MONEY", PriceColumn::Decimal},
             Case{"INTEGER", PriceColumn::Integer},
             Case{"bigint", PriceColumn::Integer},
             Case{"TEXT", PriceColumn::Text},
             Case{"VARCHAR(20)", PriceColumn::Text},
             Case{"CHARACTER(10)", PriceColumn::Text},
             Case{"BLOB", PriceColumn::Text},
             Case{"", PriceColumn::Undeclared},
         }) {
        EXPECT_EQ(search::PriceColumnOfDeclaredType(c.declared), c.column) << c.declared;
    }
    // A field type known to the driver gives the same kinds without a declared name to parse.
    EXPECT_EQ(search::PriceColumnOfFieldType(QMetaType(QMetaType::Double)), PriceColumn::Decimal);
    EXPECT_EQ(search::PriceColumnOfFieldType(QMetaType(QMetaType::Int)), PriceColumn::Integer);
    EXPECT_EQ(search::PriceColumnOfFieldType(QMetaType(QMetaType::QString)), PriceColumn::Text);
}

// The price field of one value in a column of one kind; nullopt is a failure answer.
TEST(DatabasePriceField, ByTheColumnWhateverTheValuesType) {
    struct Case {
        QVariant price;
        PriceColumn column;
        std::optional<std::string> field;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With Undeclared the value's own type decides: the double 9.9 is an amount and gives 990, the
    // integer 12 is already cents, and text passes as written. With Decimal even an integer is a
    // whole amount. Halves round away from zero, so 1.005 is 100.5 cents and gives 101, also for
    // the double, whose binary value lies slightly below 1.005. Text that is no number, such as
    // "9,90" or "1e", is kept. The largest result has 18 digits: 9999999999999999.99 passes,
    // 10000000000000000 would need 19 and fails.
    for (const Case& c : {
             Case{9.9, PriceColumn::Undeclared, "990"},
             Case{0.99, PriceColumn::Undeclared, "99"},
             Case{12, PriceColumn::Undeclared, "12"},
             Case{qlonglong(1234), PriceColumn::Undeclared, "1234"},
             Case{QString("9,90"), PriceColumn::Undeclared, "9,90"},
             Case{QVariant(), PriceColumn::Decimal, ""},
             // SQLite hands a whole amount of a NUMERIC column over as an integer.
             Case{qlonglong(10), PriceColumn::Decimal, "1000"},
             Case{QString("9.90"), PriceColumn::Decimal, "990"},
             Case{QString("1.005"), PriceColumn::Decimal, "101"},
             Case{1.005, PriceColumn::Decimal, "101"},
             Case{QString("-1.005"), PriceColumn::Decimal, "-101"},
             Case{QString("1.004999"), PriceColumn::Decimal, "100"},
             Case{QString("0.004"), PriceColumn::Decimal, "0"},
             Case{QString("1.5e3"), PriceColumn::Decimal, "150000"},
             Case{QString("9,90"), PriceColumn::Decimal, "9,90"},
             Case{QString("99999999999999999.99"), PriceColumn::Decimal, std::nullopt},
             Case{QString("9999999999999999.99"), PriceColumn::Decimal, "999999999999999999"},
             Case{QString("10000000000000000"), PriceColumn::Decimal, std::nullopt},
             Case{QString("999999999999999.99"), PriceColumn::Decimal, "99999999999999999"},
             Case{1e17, PriceColumn::Decimal, std::nullopt},
             Case{qlonglong(1e17), PriceColumn::Decimal, std::nullopt},
             Case{-1e17, PriceColumn::Undeclared, std::nullopt},
             Case{inf, PriceColumn::Decimal, std::nullopt},
             Case{-inf, PriceColumn::Integer, std::nullopt},
             Case{nan, PriceColumn::Undeclared, std::nullopt},
             Case{QString("Infinity"), PriceColumn::Decimal, std::nullopt},
             Case{QString("NaN"), PriceColumn::Decimal, std::nullopt},
             Case{QString("1e999999999999"), PriceColumn::Decimal, std::nullopt},
             Case{QString("1e-999999999999"), PriceColumn::Decimal, "0"},
             Case{QString("NaN"), PriceColumn::Text, "NaN"},
             Case{0.5, PriceColumn::Integer, "1"},
             Case{-1.5, PriceColumn::Integer, "-2"},
             Case{QString("990"), PriceColumn::Integer, "990"},
             Case{QString("1e"), PriceColumn::Decimal, "1e"},
             Case{QString("."), PriceColumn::Decimal, "."},
         }) {
        EXPECT_EQ(search::PriceField(c.price, c.column), c.field)
            << c.price.toString().toStdString() << " in column kind " << static_cast<int>(c.column);
    }
    // The semicolon separates the fields of an answer, so the one inside the description must turn
    // into a comma, or "D;E" would shift the price by one field.
    EXPECT_EQ(search::DatabaseAnswer("1", "D;E", qlonglong(10), "N", PriceColumn::Decimal),
              "1;D,E;1000;N;");
    // A price without a field voids the whole answer rather than leaving the price empty; an empty
    // price is what NULL gives.
    EXPECT_FALSE(search::DatabaseAnswer("1", "D", 1e17, "N", PriceColumn::Decimal).has_value());
}

// Every amount in every kind of column, written as a shop would: the same numbers in a
// NUMERIC, a DECIMAL(10,2), a REAL and an INTEGER column, and as text in a TEXT column.
QStringList PriceStatements() {
    QStringList statements{"CREATE TABLE precos (codigo VARCHAR(20), p_numeric NUMERIC, "
                           "p_decimal DECIMAL(10,2), p_real REAL, p_integer INTEGER, "
                           "p_text TEXT)"};
    // "10" and "10.00" are equal as numbers but are separate rows, because the code is the
    // amount's text.
    for (const char* amount : {"0", "0.5", "9.9", "10", "10.00", "100", "1234.56", "-1.5"}) {
        // A single arg() replaces every %1. The first and last are quoted, so the code and p_text
        // keep the exact spelling, while the four in between are numeric literals that each column
        // converts by its own type.
        statements << QStringLiteral("INSERT INTO precos VALUES ('%1', %1, %1, %1, %1, '%1')")
                          .arg(QLatin1String(amount));
    }
    return statements;
}

// Expected fields for one amount. The text column has no member here because its answer is the
// amount itself, unchanged.
struct PriceCase {
    const char* amount;
    const char* numeric; // NUMERIC and DECIMAL(10,2) alike
    const char* real;
    const char* integer;
};
// An INTEGER column holds cents; the database itself rounds a fraction put in it
// (PostgreSQL when it stores it, the search when SQLite kept it as it was given).
const PriceCase PriceCases[] = {
    {"0", "0", "0", "0"},
    {"0.5", "50", "50", "1"},
    {"9.9", "990", "990", "10"},
    {"10", "1000", "1000", "10"},
    {"10.00", "1000", "1000", "10"},
    {"100", "10000", "10000", "100"},
    {"1234.56", "123456", "123456", "1235"},
    {"-1.5", "-150", "-150", "-2"},
};

// Asks for each amount in all five columns on one worker, and requires that nothing was logged on
// the way. The amount doubles as the product code, so it also opens the expected answer.
void ExpectPriceTable(Settings settings) {
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    // A column name cannot be a bound parameter, so it is put into the query text, and only the
    // code goes through :codigo. The search picks up the changed query at its next code.
    auto price = [&](const char* column, const char* amount) {
        settings.BancoConsulta =
            std::string("SELECT 'D', ") + column + ", 'N' FROM precos WHERE codigo = :codigo";
        return search.SearchNow(amount);
    };
    for (const PriceCase& c : PriceCases) {
        SCOPED_TRACE(c.amount);
        const std::string code = c.amount;
        EXPECT_EQ(price("p_numeric", c.amount), code + ";D;" + c.numeric + ";N;");
        EXPECT_EQ(price("p_decimal", c.amount), code + ";D;" + c.numeric + ";N;");
        EXPECT_EQ(price("p_real", c.amount), code + ";D;" + c.real + ";N;");
        EXPECT_EQ(price("p_integer", c.amount), code + ";D;" + c.integer + ";N;");
        // No conversion in a text column: "9.9" stays "9.9" where the numeric columns give 990.
        EXPECT_EQ(price("p_text", c.amount), code + ";D;" + c.amount + ";N;");
    }
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // log.
    EXPECT_TRUE(log.empty()) << log.front();
}

// Prices that cannot be shown (the row of code "big" in table grandes) are failures,
// logged with the reason.
void ExpectUnshowable(Settings settings, const QStringList& columns) {
    DatabaseSearch search(settings, 1);
    std::vector<std::string> log;
    search.setLog([&log](const std::string& line) { log.push_back(line); });
    for (const QString& column : columns) {
        SCOPED_TRACE(column.toStdString());
        settings.BancoConsulta =
            "SELECT 'D', " + column.toStdString() + ", 'N' FROM grandes WHERE codigo = :codigo";
        // Emptied for each column, so the count below proves that this very query logged exactly
        // one line.
        log.clear();
        EXPECT_EQ(search.SearchNow("big"), "big;Falha no banco de dados;;;");
        // Stops here on a wrong count, since log[0] would not exist in an empty log.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("cannot be shown"), std::string::npos) << log[0];
    }
}

// The file name must match the one the tests pass to RunSql. The query is left at its default, for
// the expectation helpers to replace.
Settings SqlitePrices(const TempFolder& folder) {
    Settings s;
    s.Sistema_Pesquisa = 3;
    s.BancoDriver = "QSQLITE";
    s.BancoBase = folder.file("precos.db");
    s.BancoTempoLimite = 5;
    return s;
}

TEST(SqlitePrices, EveryAmountInEveryKindOfColumn) {
    TempFolder folder;
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(folder.file("precos.db")), PriceStatements()), "");
    ExpectPriceTable(SqlitePrices(folder));
}

TEST(SqlitePrices, HugeAndInfiniteAmountsAreFailures) {
    TempFolder folder;
    // 9e999 is beyond a double: SQLite keeps it as an infinity (a NaN it keeps as NULL).
    ASSERT_EQ(RunSql("QSQLITE", QString::fromStdString(folder.file("precos.db")),
                     {"CREATE TABLE grandes (codigo TEXT, a REAL, b NUMERIC(10,2), c REAL, "
                      "d INTEGER)",
                      "INSERT INTO grandes VALUES ('big', 1e17, 1e17, 9e999, -9e999)"}),
              "");
    // Column a holds a finite amount that is too large, b the same in a decimal column. The
    // infinities in c and d fail as well, the latter although an INTEGER column is read as cents.
    ExpectUnshowable(SqlitePrices(folder), {"a", "b", "c", "d"});
}

// Call it once the server's error() is known to be empty, because the port comes from that server.
Settings PostgresPrices(const PostgresServer& pg) {
    Settings s;
    s.Sistema_Pesquisa = 3;
    s.BancoDriver = "QPSQL";
    s.BancoServidor = "127.0.0.1";
    s.BancoPorta = pg.port();
    s.BancoBase = PostgresServer::Base;
    s.BancoUsuario = PostgresServer::User;
    s.BancoSenha = PostgresServer::Password;
    s.BancoTempoLimite = 5;
    return s;
}

TEST(PostgresPrices, EveryAmountInEveryKindOfColumnAndTheUnshowable) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(PriceStatements()), "");
    ExpectPriceTable(PostgresPrices(pg));

    // NUMERIC(30,2) has room for 1e20, so the insert succeeds and the limit met is the search's
    // own. Unlike SQLite, PostgreSQL stores NaN as a value, so it is tried in both a NUMERIC and a
    // REAL column.
    ASSERT_EQ(pg.run({"CREATE TABLE grandes (codigo TEXT, a REAL, b DOUBLE PRECISION, "
                      "c NUMERIC, d NUMERIC(30,2), e REAL)",
                      "INSERT INTO grandes VALUES ('big', 1e17, 'Infinity', 'NaN', "
                      "1e20, 'NaN')"}),
              "");
    ExpectUnshowable(PostgresPrices(pg), {"a", "b", "c", "d", "e"});
}

} // namespace

namespace {

// A fourth and fifth column are the promotion's price and last day, read by their declared
// types: a DATE comes as the driver's date, a text as written. NULL in either, or a price
// that cannot be shown, leaves no promotion and the answer as it would be without them.
void ExpectPromotionColumns(Settings settings, const char* dayColumn) {
    DatabaseSearch search(settings, 1);
    settings.BancoConsulta = std::string("SELECT 'D', preco, 'N', promocao, ") + dayColumn +
                             " FROM promocoes WHERE codigo = :codigo";
    // With a promotion the answer gains two fields, the price in cents (9.98 becomes 998) and the
    // day. Without one it ends after the fourth field, with no empty fields added.
    const std::pair<const char*, const char*> cases[] = {
        {"date", "date;D;1290;N;998;2026-12-31;"},
        {"text", "text;D;1290;N;998;2026-12-31;"},
        {"nodate", "nodate;D;1290;N;"},
        {"noprice", "noprice;D;1290;N;"},
        {"huge", "huge;D;1290;N;"},
    };
    for (const auto& [code, answer] : cases) {
        EXPECT_EQ(search::AnswerString(search.SearchNow(code)), answer) << code;
    }
}

// The promotion's column is wider than the normal price's so that 1e20 can be stored in row
// "huge". Rows "date" and "text" hold the same day in different columns and must give the same
// promotion.
const QStringList PromotionStatements = {
    "CREATE TABLE promocoes (codigo TEXT, preco NUMERIC(10,2), promocao NUMERIC(30,2), ate DATE, "
    "ate_texto TEXT)",
    "INSERT INTO promocoes VALUES ('date', 12.9, 9.98, '2026-12-31', NULL)",
    "INSERT INTO promocoes VALUES ('nodate', 12.9, 9.98, NULL, NULL)",
    "INSERT INTO promocoes VALUES ('noprice', 12.9, NULL, '2026-12-31', NULL)",
    "INSERT INTO promocoes VALUES ('huge', 12.9, 1e20, '2026-12-31', NULL)",
    "INSERT INTO promocoes VALUES ('text', 12.9, 9.98, NULL, '2026-12-31')",
};

TEST(PromotionColumns, SqliteAndPostgres) {
    // The day of row "text" is in ate_texto: the DATE column's day, or else the text's.
    const char* day = "COALESCE(ate, ate_texto)";
    TempFolder folder;
    ASSERT_EQ(
        RunSql("QSQLITE", QString::fromStdString(folder.file("precos.db")), PromotionStatements),
        "");
    ExpectPromotionColumns(SqlitePrices(folder), day);

    // PostgreSQL does not accept COALESCE over a DATE and a TEXT, so its query chooses by row and
    // casts the date, making both branches text.
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(PromotionStatements), "");
    // PostgreSQL's DATE arrives as a date: the row "date" reads it, "text" its text.
    ExpectPromotionColumns(PostgresPrices(pg), "CASE WHEN codigo = 'text' THEN ate_texto ELSE "
                                               "CAST(ate AS TEXT) END");
    // The cast above hides the DATE type from the search, so this part selects the bare column,
    // which must give the same year-month-day text.
    Settings settings = PostgresPrices(pg);
    DatabaseSearch search(settings, 1);
    settings.BancoConsulta =
        "SELECT 'D', preco, 'N', promocao, ate FROM promocoes WHERE codigo = :codigo";
    EXPECT_EQ(search::AnswerString(search.SearchNow("date")), "date;D;1290;N;998;2026-12-31;")
        << "a DATE column";
}

} // namespace
