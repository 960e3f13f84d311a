#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QList<bool> switches(const QSignalSpy& spy) {
    QList<bool> states;
    for (const QList<QVariant>& call : spy) {
        states << call.at(0).toBool();
    }
    return states;
}

// The connect command toggles what the windows show; a switch-on that cannot listen still
// counts as on (the next command switches off) and names the port it could not take.
TEST(TerminalService, ConnectCommandTellsTheStateAndAFailedPort) {
    TestService t;
    ASSERT_TRUE(t.started);
    EXPECT_TRUE(t.service->switchedOn());
    QSignalSpy switched(t.service.get(), &TerminalService::serversSwitched);
    QSignalSpy failures(t.service.get(), &TerminalService::serversFailed);
    const quint16 port = t.port();

    t.service->ConnectCommand();
    EXPECT_FALSE(t.service->switchedOn());
    EXPECT_FALSE(t.service->server().isListening());

    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    t.folder.write("Configuracao.ini",
                   "[Programa]\r\nPorta=" + std::to_string(occupant.serverPort()) +
                       "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    t.service->LoadSettings();
    t.service->ConnectCommand();
    EXPECT_TRUE(t.service->switchedOn());
    EXPECT_FALSE(t.service->serversOn());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toInt(), occupant.serverPort());

    t.service->ConnectCommand();
    EXPECT_FALSE(t.service->switchedOn());
    EXPECT_EQ(switches(switched), (QList<bool>{false, true, false}));
    EXPECT_NE(port, 0);
}

TEST(TerminalService, AFailedStartIsOffAndSaysClosed) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    TempFolder folder;
    folder.write("Configuracao.ini",
                 "[Programa]\r\nPorta=" + std::to_string(occupant.serverPort()) +
                     "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    TerminalService service(folder.path());
    service.UseLanguage(language::Portuguese);
    QSignalSpy switched(&service, &TerminalService::serversSwitched);
    QSignalSpy status(&service, &TerminalService::statusText);
    EXPECT_FALSE(service.Start());
    EXPECT_FALSE(service.switchedOn());
    ASSERT_FALSE(switched.isEmpty());
    EXPECT_FALSE(switched.last().at(0).toBool());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toString(), "Fechado");
}

// The language in force lives in the service: a switch tells it, marks the configuration
// window's language pending and leaves only the restart notice in the log; choosing the
// language in force does nothing. A refresh that reads another code tells it too.
TEST(TerminalService, LanguageSwitchAndRefreshTellTheLanguage) {
    TestService t;
    QSignalSpy language(t.service.get(), &TerminalService::languageChanged);
    QSignalSpy refreshed(t.service.get(), &TerminalService::refreshed);
    EXPECT_TRUE(t.service->TakeConfigLanguagePending()) << "pending from the start";
    EXPECT_FALSE(t.service->configLanguagePending());
    t.service->AppendLog("before");

    t.service->SwitchLanguage(language::Portuguese);
    EXPECT_EQ(language.count(), 0);
    EXPECT_FALSE(t.service->configLanguagePending());
    EXPECT_EQ(t.service->connectionLog(), std::vector<std::string>{"before"});

    t.service->SwitchLanguage(language::English);
    ASSERT_EQ(language.count(), 1);
    EXPECT_EQ(language.at(0).at(0).toInt(), 10);
    EXPECT_EQ(t.service->languageCode(), 10);
    EXPECT_TRUE(t.service->configLanguagePending());
    EXPECT_EQ(t.service->connectionLog(), std::vector<std::string>{"Restart Application"});

    t.folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + std::to_string(t.port()) +
                                           "\r\nLinguagem=11\r\n"
                                           "[Sistema_Pesquisa]\r\nTipo=2\r\n");
    t.service->RefreshCommand();
    EXPECT_EQ(refreshed.count(), 1);
    ASSERT_EQ(language.count(), 2);
    EXPECT_EQ(language.at(1).at(0).toInt(), 11);
    t.service->RefreshCommand();
    EXPECT_EQ(language.count(), 2) << "told only when it changes";
}

// [Balanca] keys that cannot serve are told at the start and at every refresh, and the labels
// are then looked up as the plain codes they are.
TEST(TerminalService, BalancaThatCannotServeIsLoggedAndLabelsArePlainCodes) {
    TestService t("", [](TempFolder& f) {
        f.write("produtos.txt", "12345;QUEIJO KG;3990;\r\n2123450049882;ETIQUETA;100;\r\n");
        f.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() +
                                        "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\n"
                                        "Tabela=" +
                                        f.file("produtos.txt") +
                                        "\r\n[Balanca]\r\nAtivo=1\r\nLayout=2CCCCCXPPPPP\r\n");
    });
    ASSERT_TRUE(t.started);
    const std::string line = "Balanca: Layout=2CCCCCXPPPPP is not 13 letters, one per digit of "
                             "the label: weighed labels are looked up as plain codes";
    const auto logged = [&t, &line] {
        const auto& log = t.service->connectionLog();
        return std::count(log.begin(), log.end(), line);
    };
    EXPECT_EQ(logged(), 1);
    EXPECT_EQ(t.service->Lookup("2123450049882")->description, "ETIQUETA");
    t.service->RefreshCommand();
    EXPECT_EQ(logged(), 1) << "the refresh rebuilt the log and told it again once";

    // Mended: the same label is read as a label, also by the technician's lookup.
    t.folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + std::to_string(t.port()) +
                                           "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\n"
                                           "Tabela=" +
                                           t.folder.file("produtos.txt") +
                                           "\r\n[Balanca]\r\nAtivo=1\r\n");
    t.service->RefreshCommand();
    EXPECT_EQ(logged(), 0);
    const std::optional<search::Answer> label = t.service->Lookup("2123450049882");
    ASSERT_TRUE(label);
    EXPECT_EQ(search::AnswerString(*label), "2123450049882;QUEIJO KG;4988;;");
    EXPECT_EQ(search::AnswerString(*t.service->Lookup("2999990015003")),
              "2999990015003;Produto pesado;1500;;");
}

} // namespace
