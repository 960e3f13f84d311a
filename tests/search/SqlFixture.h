#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <string>

// Runs statements on a database through a connection of the test's own, closed afterwards.
// Returns the first error text, empty when every statement ran.
inline std::string RunSql(const QString& driver, const QString& base, const QStringList& statements,
                          const QString& host = {}, int port = 0, const QString& user = {},
                          const QString& password = {}) {
    const QString name = QStringLiteral("fixture");
    std::string error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(base);
        db.setHostName(host);
        if (port > 0) {
            db.setPort(port);
        }
        db.setUserName(user);
        db.setPassword(password);
        if (!db.open()) {
            error = db.lastError().text().toStdString();
        }
        for (const QString& sql : statements) {
            if (!error.empty()) {
                break;
            }
            QSqlQuery query(db);
            if (!query.exec(sql)) {
                error = query.lastError().text().toStdString() + " in " + sql.toStdString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// The products every database test looks up. preco is a decimal amount of the currency,
// centavos the same amount as an integer, as some shop systems keep it.
inline QStringList ProductStatements(const QString& decimalType) {
    return {
        "CREATE TABLE produtos (codigo VARCHAR(20) PRIMARY KEY, descricao VARCHAR(40), "
        "preco " +
            decimalType + ", centavos INTEGER, preco_texto VARCHAR(20), observacao VARCHAR(40))",
        "INSERT INTO produtos VALUES ('7891', 'ARROZ TIPO 1 5KG', 9.9, 990, '9,90', 'OFERTA')",
        "INSERT INTO produtos VALUES ('7892', 'FEIJAO', 1234.5, 123450, '1.234,50', NULL)",
        "INSERT INTO produtos VALUES ('7893', 'SAL', 0.99, 99, NULL, '')",
        "INSERT INTO produtos VALUES ('7''8;9', 'ASPAS', 1, 100, '1', 'X')",
        // Two rows for the same code under the "first row" Consulta below.
        "INSERT INTO produtos VALUES ('7894', 'CAFE; MOIDO', 12.35, 1235, '12,35', 'A;B')",
    };
}

// One lookup and its expected answer string.
struct DbCase {
    const char* name;
    const char* consulta; // nullptr: the default Consulta
    std::string code;
    std::string answer;
};

inline const DbCase DbCases[] = {
    {"Found", nullptr, "7891", "7891;ARROZ TIPO 1 5KG;990;OFERTA;"},
    {"DecimalWithThousands", nullptr, "7892", "7892;FEIJAO;123450;;"},
    {"NullNoteAndSmallPrice", nullptr, "7893", "7893;SAL;99;;"},
    {"NotFound", nullptr, "0000", ""},
    {"SemicolonsInFieldsBecomeCommas", nullptr, "7894", "7894;CAFE, MOIDO;1235;A,B;"},
    {"IntegerPriceAsItStands",
     "SELECT descricao, centavos, observacao FROM produtos WHERE codigo = :codigo", "7891",
     "7891;ARROZ TIPO 1 5KG;990;OFERTA;"},
    {"TextPriceUnchanged",
     "SELECT descricao, preco_texto, observacao FROM produtos WHERE codigo = :codigo", "7892",
     "7892;FEIJAO;1.234,50;;"},
    {"NullPrice", "SELECT descricao, preco_texto, observacao FROM produtos WHERE codigo = :codigo",
     "7893", "7893;SAL;;;"},
    {"QuoteAndSemicolonBound", nullptr, "7'8;9", "7'8;9;ASPAS;100;X;"},
    {"InjectionIsJustACode", nullptr, "x' OR '1'='1", ""},
    {"MoreThanOneRowGivesTheFirst",
     "SELECT descricao, preco, observacao FROM produtos WHERE codigo >= :codigo ORDER BY codigo",
     "7893", "7893;SAL;99;;"},
    {"SyntaxErrorFails", "SELEC descricao FROM produtos WHERE codigo = :codigo", "7891",
     "7891;Falha no banco de dados;;;"},
};
