// A promotion on a real terminal connection, with the service's local date set by the test:
// the found screen shows it while it holds and the regular price alone the day after, from
// the product table's six-field lines and from the database's two extra columns.
#include "search/SqlFixture.h"
#include "support/ExpectedScreens.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int Screen = 1053;

const char* const Active = "[00,CAFE TORRADO];[01,500G];[02,R$];[03,9,98];[04,];"
                           "[05,De R$ 12,90];[06,at\xe9 31/12];";
const char* const Regular = "[00,CAFE TORRADO];[01,500G];[02,R$];[03,12,90];[04,MOIDO];";

struct Shelf {
    explicit Shelf(const std::string& ini, const std::function<void(TempFolder&)>& prepare = {})
        : t(ini + "[Mensagem]\r\nConsulta=100\r\n", prepare) {
        t.service->setTodayForTest([this] { return today; });
        terminal = std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.71"), t.port());
        EXPECT_TRUE(terminal->waitFor(29));
        t.service->StopStandby(); // only answers reach the terminal
        Pump(30);
        terminal->clear();
    }
    std::string scan(const std::string& code) {
        terminal->send(code + "\r");
        return terminal->take(Screen);
    }
    std::string expected(const char* fields) { return ExpectedBitmap(t.folder.path(), 1, fields); }

    QDate today{2026, 12, 31};
    TempFolder data;
    TestService t;
    std::unique_ptr<LoopbackClient> terminal;
};

// The default found screen puts the note on the promotion's line: it gives way while the
// promotion holds, and is back the day after, when the same code is asked again. The frame
// cache keeps the first screen, yet must not give it for the second.
TEST(Promotion, HoldsToTheEndOfItsLastDayThenTheRegularPriceComesBack) {
    TempFolder table;
    table.write("produtos.txt", "7891;CAFE TORRADO 500G;1290;MOIDO;998;2026-12-31\r\n");
    Shelf shelf("[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + table.file("produtos.txt") + "\r\n");
    ASSERT_TRUE(shelf.t.started);
    EXPECT_EQ(shelf.scan("7891"), shelf.expected(Active));
    EXPECT_EQ(shelf.scan("7891"), shelf.expected(Active)) << "the last day, asked again";
    shelf.today = QDate(2027, 1, 1);
    EXPECT_EQ(shelf.scan("7891"), shelf.expected(Regular));
    EXPECT_EQ(shelf.t.service->server().frameCache().hits(), 1u);
}

TEST(Promotion, FromTheDatabasesPromotionColumns) {
    TempFolder db;
    ASSERT_EQ(RunSql("QSQLITE", QString::fromStdString(db.file("loja.db")),
                     {"CREATE TABLE produtos (codigo TEXT, descricao TEXT, preco NUMERIC(10,2), "
                      "observacao TEXT, promocao NUMERIC(10,2), ate DATE)",
                      "INSERT INTO produtos VALUES ('7891', 'CAFE TORRADO 500G', 12.9, 'MOIDO', "
                      "9.98, '2026-12-31')",
                      "INSERT INTO produtos VALUES ('7892', 'CAFE TORRADO 500G', 12.9, 'MOIDO', "
                      "NULL, NULL)"}),
              "");
    Shelf shelf("[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\nBase=" + db.file("loja.db") +
                "\r\nConsulta=SELECT descricao, preco, observacao, promocao, ate FROM produtos "
                "WHERE codigo = :codigo\r\n");
    ASSERT_TRUE(shelf.t.started);
    EXPECT_EQ(shelf.scan("7891"), shelf.expected(Active));
    EXPECT_EQ(shelf.scan("7892"), shelf.expected(Regular)) << "NULL columns: no promotion";
    shelf.today = QDate(2027, 1, 1);
    EXPECT_EQ(shelf.scan("7891"), shelf.expected(Regular));
}

// A found screen written by an earlier version, without rows 5 and 6, shows a promotion as
// the default found screen of this one does.
TEST(Promotion, AFoundScreenOfAnEarlierVersionShowsItAsTheDefaultOne) {
    TempFolder table;
    table.write("produtos.txt", "7891;CAFE TORRADO 500G;1290;MOIDO;998;2026-12-31\r\n");
    Shelf shelf("[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + table.file("produtos.txt") + "\r\n",
                [](TempFolder& f) {
                    f.write(
                        "Telas/Localizado.cfg",
                        "[Arquivo Base]\r\nMSG=[00,Descri\xe7\xe3o 1];[01,Descri\xe7\xe3o 2];"
                        "[02,R$];[03,Pre\xe7o];[04,Obs];\r\n\r\n"
                        "[Texto0]\r\nX=2\r\nY=1\r\nSize=10\r\nStyle=0\r\nFonte=Default\r\n\r\n"
                        "[Texto1]\r\nX=2\r\nY=17\r\nSize=10\r\nStyle=0\r\nFonte=Default\r\n\r\n"
                        "[Texto2]\r\nX=14\r\nY=31\r\nSize=12\r\nStyle=1\r\nFonte=Default\r\n\r\n"
                        "[Texto3]\r\nX=48\r\nY=31\r\nSize=12\r\nStyle=1\r\nFonte=Default\r\n"
                        "[Texto4]\r\nX=1\r\nY=50\r\nSize=8\r\nStyle=0\r\nFonte=Default\r\n");
                });
    ASSERT_TRUE(shelf.t.started);
    TempFolder current; // the default screens of this version, written by the load
    EXPECT_EQ(shelf.scan("7891"), ExpectedBitmap(current.path(), 1, Active));
}

// A four-field table and the default database query answer as they always did, whatever
// the date.
TEST(Promotion, FourFieldsAnswerAsBefore) {
    TempFolder table;
    table.write("produtos.txt", "7891;CAFE TORRADO 500G;1290;MOIDO\r\n");
    Shelf shelf("[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + table.file("produtos.txt") + "\r\n");
    ASSERT_TRUE(shelf.t.started);
    EXPECT_EQ(shelf.scan("7891"), shelf.expected(Regular));
    EXPECT_EQ(shelf.t.service->Lookup("7891")->promotionPrice, "");
}

} // namespace
