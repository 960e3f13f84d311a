// Weighed-goods labels scanned on a real terminal connection, through each search system
// with a real peer behind it: the table file, brevindo's own logic on the relay, a loopback
// web server, an SQLite database.
#include "ProductList.h" // brevindo's own logic, driven here against the real relay
#include "SearchClient.h"
#include "search/HttpTestServer.h"
#include "search/SqlFixture.h"
#include "support/ExpectedScreens.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>

namespace {

constexpr int Screen = 1053;

// The shop's products as every system holds them: code, description, price in cents, note.
struct Product {
    const char* code;
    const char* description;
    const char* price;
    const char* note;
};
constexpr Product Products[] = {
    {"12345", "QUEIJO MUSSARELA KG", "3990", "FATIADO"},
    {"777", "PRESUNTO KG", "2998", ""},       // labels write it 00777
    {"01234", "MORTADELA KG", "1590", ""},    // the table writes the zero
    {"2123450049881", "ETIQUETA", "100", ""}, // a label's digits with a wrong check digit
};

enum class System { Table, Relay, Web, Database };

const char* NameOf(System s) {
    switch (s) {
    case System::Table:
        return "Table";
    case System::Relay:
        return "Relay";
    case System::Web:
        return "Web";
    case System::Database:
        break;
    }
    return "Database";
}

constexpr const char* PriceLayout = "2CCCCCXPPPPPD";
constexpr const char* WeightLayout = "2CCCCCXWWWWWD";

struct WeighedCase {
    const char* name;
    const char* layout; // nullptr: [Balanca] off
    const char* code;   // 13 digits as scanned
    // The found screen's fields, or nullptr for the not-found screen.
    const char* fields;
};

void PrintTo(const WeighedCase& c, std::ostream* os) {
    *os << c.name;
}

const WeighedCase Cases[] = {
    // 2 12345 0 04988 8: the label's own total price, the item's note.
    {"PriceLayout", PriceLayout, "2123450049882",
     "[00,QUEIJO];[01,MUSSARELA KG];[02,R$];[03,49,88];[04,FATIADO];"},
    // 2 12345 0 01250 3: 1,250 kg at 39,90 a kilo is 49,875, rounded half up.
    {"WeightLayout", WeightLayout, "2123450012503",
     "[00,QUEIJO];[01,MUSSARELA KG];[02,R$];[03,49,88];[04,1,250 kg x R$ 39,90/kg];"},
    // 00777 is not in the table; 777 is.
    {"LeadingZerosDropped", WeightLayout, "2007770008005",
     "[00,PRESUNTO KG];[01,];[02,R$];[03,23,98];[04,0,800 kg x R$ 29,98/kg];"},
    {"LeadingZeroAsTheTableWritesIt", PriceLayout, "2012340007500",
     "[00,MORTADELA KG];[01,];[02,R$];[03,7,50];[04,];"},
    {"ItemNotFoundShowsTheLabelsPrice", PriceLayout, "2999990015003",
     "[00,Produto];[01,pesado];[02,R$];[03,15,00];[04,];"},
    {"ItemNotFoundShowsTheLabelsWeight", WeightLayout, "2999990015003",
     "[00,Produto];[01,pesado];[04,1,500 kg];"},
    // Looked up as an ordinary code: the table has it as it stands.
    {"WrongCheckDigitIsAnOrdinaryCode", PriceLayout, "2123450049881",
     "[00,ETIQUETA];[01,];[02,R$];[03,1,00];[04,];"},
    {"WrongCheckDigitNotInTheTable", PriceLayout, "2123450049883", nullptr},
    {"OffTheLabelIsAnOrdinaryCode", nullptr, "2123450049882", nullptr},
};

// The web page of a code: the product's fields, or the not-found word.
HttpTestServer::Reply PageOf(const std::string& head) {
    std::smatch code;
    if (std::regex_search(head, code, std::regex("CODIGO=([0-9]+) "))) {
        for (const Product& p : Products) {
            if (code[1] == p.code) {
                return HttpTestServer::Page(QByteArray("WResp02(") + p.description + ")WResp03(" +
                                            p.price + ")WResp04(" + p.note + ")");
            }
        }
    }
    return HttpTestServer::Page("NAO LOCALIZADO");
}

// A product table, and brevindo's Produtos.txt: each field closed by ";".
std::string TableText() {
    std::string text;
    for (const Product& p : Products) {
        text += std::string(p.code) + ";" + p.description + ";" + p.price + ";" + p.note + ";\r\n";
    }
    return text;
}

class Weighed : public ::testing::TestWithParam<std::tuple<System, WeighedCase>> {
protected:
    void SetUp() override {
        const auto& [system, c] = GetParam();
        const std::string balanca =
            c.layout != nullptr ? std::string("[Balanca]\r\nAtivo=1\r\nLayout=") + c.layout + "\r\n"
                                : std::string("[Balanca]\r\nAtivo=0\r\n");
        std::string ini;
        switch (system) {
        case System::Table:
            folder.write("produtos.txt", TableText());
            ini = "[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + folder.file("produtos.txt") + "\r\n";
            break;
        case System::Relay:
            products.LoadText(TableText());
            ini = "[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" + FreePortText() + "\r\n";
            break;
        case System::Web:
            web = std::make_unique<HttpTestServer>(PageOf);
            ini = "[Sistema_Pesquisa]\r\nTipo=2\r\nURL=" + web->base() +
                  "\r\nArquivo=p.php\r\nRecurso=CODIGO\r\n";
            break;
        case System::Database: {
            QStringList statements{"CREATE TABLE produtos (codigo TEXT PRIMARY KEY, descricao "
                                   "TEXT, preco INTEGER, observacao TEXT)"};
            for (const Product& p : Products) {
                statements << QStringLiteral("INSERT INTO produtos VALUES ('%1', '%2', %3, '%4')")
                                  .arg(p.code, p.description, p.price, p.note);
            }
            ASSERT_EQ(RunSql("QSQLITE", QString::fromStdString(folder.file("loja.db")), statements),
                      "");
            ini =
                "[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\nBase=" + folder.file("loja.db") +
                "\r\n";
            break;
        }
        }
        t = std::make_unique<TestService>(ini + balanca + "[Mensagem]\r\nConsulta=100\r\n");
        ASSERT_TRUE(t->started);
        if (system == System::Relay) {
            program = std::make_unique<brevindo::SearchClient>(products);
            program->Iniciar(QStringLiteral("127.0.0.1"), QString::number(t->service->relayPort()));
            ASSERT_TRUE(WaitUntil([this] { return program->IsConnected(); }));
        }
        terminal = std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.70"), t->port());
        ASSERT_TRUE(terminal->waitFor(29));
        t->service->StopStandby(); // only answers reach the terminal
        Pump(30);
        terminal->clear();
    }

    TempFolder folder; // the systems' data, beside the service's own folder
    brevindo::ProductList products;
    std::unique_ptr<HttpTestServer> web;
    std::unique_ptr<TestService> t;
    std::unique_ptr<brevindo::SearchClient> program;
    std::unique_ptr<LoopbackClient> terminal;
};

TEST_P(Weighed, ShowsTheLabelAsTheTableKnowsItsItem) {
    const auto& [system, c] = GetParam();
    terminal->send(std::string(c.code) + "\r");
    const std::string shown = terminal->take(Screen);
    const std::string folderPath = t->folder.path();
    if (c.fields == nullptr) {
        EXPECT_EQ(shown, ExpectedBitmap(folderPath, 0, t->service->screens().entry(0).MSG));
    } else {
        EXPECT_EQ(shown, ExpectedBitmap(folderPath, 1, c.fields));
    }
    if (system == System::Web && std::string(c.name) == "LeadingZerosDropped") {
        ASSERT_EQ(web->requests().size(), 2u);
        EXPECT_NE(web->requests()[0].find("CODIGO=00777 "), std::string::npos);
        EXPECT_NE(web->requests()[1].find("CODIGO=777 "), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySystem, Weighed,
                         ::testing::Combine(::testing::Values(System::Table, System::Relay,
                                                              System::Web, System::Database),
                                            ::testing::ValuesIn(Cases)),
                         [](const auto& info) {
                             return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// The external search program sees the item codes, one after the other: the second only once
// the first was not found, and none once the terminal has scanned another code.
TEST(WeighedRelay, AsksTheItemCodesInTurnAndStopsAtTheNextScan) {
    TestService t("[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" + FreePortText() +
                  "\r\n[Balanca]\r\nAtivo=1\r\n"
                  "Layout=2CCCCCXWWWWWD\r\n[Mensagem]\r\nConsulta=100\r\n");
    ASSERT_TRUE(t.started);
    LoopbackClient program(QStringLiteral("127.0.0.1"), t.service->relayPort());
    ASSERT_TRUE(program.connected());
    LoopbackClient terminal(QStringLiteral("127.0.0.72"), t.port());
    ASSERT_TRUE(terminal.waitFor(29));
    t.service->StopStandby();
    Pump(30);
    terminal.clear();

    terminal.send("2007770008005\r");
    EXPECT_EQ(program.take(7), "0;00777");
    Pump(50);
    EXPECT_TRUE(terminal.received().isEmpty()) << "nothing shown before the item's answer";
    program.send("0;00777;;;;");
    EXPECT_EQ(program.take(5), "0;777");
    program.send("0;777;PRESUNTO KG;2998;;");
    EXPECT_EQ(terminal.take(Screen), ExpectedBitmap(t.folder.path(), 1,
                                                    "[00,PRESUNTO KG];[01,];[02,R$];[03,23,98];"
                                                    "[04,0,800 kg x R$ 29,98/kg];"));

    terminal.send("2007770008005\r");
    EXPECT_EQ(program.take(7), "0;00777");
    terminal.send("4242\r");
    EXPECT_EQ(program.take(6), "0;4242");
    program.send("0;00777;;;;"); // the label's reply, after the next scan: a plain reply
    EXPECT_EQ(terminal.take(Screen),
              ExpectedBitmap(t.folder.path(), 0, t.service->screens().entry(0).MSG));
    Pump(100);
    EXPECT_TRUE(program.received().isEmpty()) << "777 is not asked for a superseded label";
}

// With no search program connected a label is off line, as any code.
TEST(WeighedRelay, WithoutAProgramTheLabelIsOffline) {
    TestService t("[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" + FreePortText() +
                  "\r\n[Balanca]\r\nAtivo=1\r\n[Mensagem]\r\nConsulta=100\r\n");
    ASSERT_TRUE(t.started);
    LoopbackClient terminal(QStringLiteral("127.0.0.73"), t.port());
    ASSERT_TRUE(terminal.waitFor(29));
    t.service->StopStandby();
    Pump(30);
    terminal.clear();
    terminal.send("2123450049882\r");
    const std::string offline = "\x1b[H\x1b[J\r\nPesquisa externa\r\nOff line";
    EXPECT_EQ(terminal.take(static_cast<int>(offline.size())), offline);
}

} // namespace
