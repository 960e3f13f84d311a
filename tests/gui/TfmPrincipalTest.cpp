/*
 * Drives the main window and its service through the PrincipalWindow fixture, with real loopback
 * sockets and answered message boxes. A test puts settings or obstacles in its folder first,
 * because create() builds the window and tries to start the servers from what it finds there. It
 * then presses buttons, triggers tray items or connects clients, and compares button images,
 * panels, log and the listening state. Image 3 is expected when the connect button shows "on" and
 * 4 when it shows "off". A ModalAnswer has to exist before the call that opens a box, since the
 * box holds that call until it is answered.
 */
#include "gui/PrincipalWindow.h"
#include "support/Loopback.h"
#include "support/ModalAnswer.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <ostream>

namespace {

// Takes a QObject so that tool buttons and menu actions, which share no closer base, can both be
// checked. The pointer is dereferenced, so it must not be null.
int image(const QObject* item) {
    return TfmPrincipal::ImageOf(*item);
}

TEST_F(PrincipalWindow, WithoutConfigurationOrTableItAsksForSetupAndStaysOff) {
    create(); // no Configuracao.ini: the product table search with no table
    EXPECT_EQ(log(), QStringList{"Configure o Sistema!"});
    EXPECT_FALSE(service->serversOn());
    EXPECT_FALSE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 4);
    EXPECT_EQ(image(window->miDesconectar), 4) << "the tray item follows the servers";
    EXPECT_EQ(window->miDesconectar->text(), "Conectar");
    EXPECT_EQ(image(window->tbLinguagem), 9) << "Linguagem defaults to 9";
    // Still set because no terminal has connected; the first one clears it.
    EXPECT_TRUE(window->HideOnFirstTerminal);
    EXPECT_FALSE(window->MayClose);
    // Stays set until the window is first shown, which applies the language and clears it.
    EXPECT_TRUE(window->LanguagePending);
    EXPECT_EQ(window->windowTitle(), "Plinvard - Ombrena Tecnologia Ltda");
    EXPECT_EQ(window->TrayIcon1->toolTip(), "Plinvard - Ombrena Tecnologia Ltda");
}

// One language with the texts expected in it. The strings are UTF-8 literals, so comparisons that
// may meet accents go through QString::fromUtf8.
struct PortCase {
    const char* name;
    const char* linguagem;
    const char* caption;
    const char* text; // %1: the port
    const char* closed;
    const char* connect; // the tray item while the servers are off
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from the GoogleTest base, so only the parameter interface is added
// to make TEST_P possible.
class PortInUse : public PrincipalWindow, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortInUse, IsReportedAndTheWindowOpensWithTheServersOff) {
    // Port 0 lets the system choose a free port, and the occupant keeps listening on it so that
    // the service's own attempt must fail. The chosen number goes into both the settings and the
    // expected message.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    const QString busy = QString::number(occupant.serverPort());
    folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + busy.toStdString() +
                                         "\r\nLinguagem=" + GetParam().linguagem +
                                         "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    // Set up before create(), because the failed start opens its box inside that call.
    auto box = ModalAnswer::press(QMessageBox::Ok);
    create();
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.title(), QString::fromUtf8(GetParam().caption));
    // arg() puts the port in place of %1: with port 50123 the English text reads "Socket port
    // 50123 in use by another application."
    EXPECT_EQ(box.text(), QString::fromUtf8(GetParam().text).arg(busy));
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(image(window->tbConectar), 4);
    EXPECT_EQ(image(window->miDesconectar), 4);
    // show() has not been called yet, so this text and the closed panel must take their language
    // without waiting for the first show.
    EXPECT_EQ(window->miDesconectar->text(), QString::fromUtf8(GetParam().connect));
    EXPECT_EQ(window->StatusPanel(1)->text(), QString::fromUtf8(GetParam().closed));
    EXPECT_FALSE(service->server().isListening());

    // Once the port is free, the connect command opens it.
    occupant.close();
    window->tbConectarClick();
    EXPECT_TRUE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 3);

    // Taken again while off: the command reports it and, as after any connect command,
    // the button shows "on"; the next press switches off.
    window->tbConectarClick();
    // The press just before released the port, so the occupant can listen on the same number
    // again. Without that release this listen would fail.
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, busy.toUShort()));
    auto again = ModalAnswer::press(QMessageBox::Ok);
    window->tbConectarClick();
    EXPECT_EQ(again.count(), 1);
    EXPECT_EQ(again.text(), QString::fromUtf8(GetParam().text).arg(busy));
    EXPECT_FALSE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 3);
    // Nothing is listening at this point, yet the press must switch off, taking the image from 3
    // to 4. A command that looked only at the socket would try to open the port again.
    window->tbConectarClick();
    EXPECT_EQ(image(window->tbConectar), 4);
}

// Linguagem 9 selects the Portuguese texts and 10 the English ones. The lambda makes the case name
// part of the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Languages, PortInUse,
                         ::testing::Values(PortCase{"Portuguese", "9", "Erro Socket",
                                                    "Porta Socket %1 em uso por outra aplicação.",
                                                    "Fechado", "Conectar"},
                                           PortCase{"English", "10", "Socket error",
                                                    "Socket port %1 in use by another application.",
                                                    "Close", "Connect"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrincipalWindow, AScreenFolderThatCannotBeWrittenIsReportedAndTheServersStayOff) {
    writeIni();
    // A plain file with the folder's name blocks creation of the folder whatever rights the test
    // user has.
    folder.write("Telas", "a file where the screen folder belongs");
    auto box = ModalAnswer::press(QMessageBox::Ok);
    create();
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    // Only the name is required, which leaves the rest of the wording free.
    EXPECT_TRUE(box.text().contains("Telas")) << box.text().toStdString();
    EXPECT_FALSE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 4);
    EXPECT_EQ(window->StatusPanel(1)->text(), "Fechado");
}

TEST_F(PrincipalWindow, ConnectCommandSwitchesBothWaysFromButtonAndMenu) {
    writeIni();
    create();
    ASSERT_TRUE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 3);
    EXPECT_EQ(image(window->miDesconectar), 3);
    EXPECT_EQ(window->miDesconectar->text(), "Desconectar");

    window->miDesconectar->trigger();
    EXPECT_FALSE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 4);
    EXPECT_EQ(image(window->miDesconectar), 4);
    EXPECT_EQ(window->miDesconectar->text(), "Conectar");
    EXPECT_EQ(window->StatusPanel(1)->text(), "Fechado");
    // The hint is checked after an Enter event. sendEvent delivers it before returning, so no real
    // pointer movement or waiting is needed.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window->tbConectar, &enter);
    EXPECT_EQ(window->tbConectar->toolTip(), "Desconectado...");

    // Puts one line in the log so that the empty log after reconnecting proves it was cleared.
    service->AppendLog("notice");
    EXPECT_EQ(log(), QStringList{"notice"});
    QTest::mouseClick(window->tbConectar, Qt::LeftButton);
    EXPECT_TRUE(service->server().isListening());
    EXPECT_EQ(image(window->tbConectar), 3);
    EXPECT_EQ(window->miDesconectar->text(), "Desconectar");
    // With no terminal connected the panel is empty even though the port is open; once terminals
    // connect it shows the port number.
    EXPECT_EQ(window->StatusPanel(1)->text(), "");
    EXPECT_EQ(log(), QStringList{}) << "each connect or disconnect empties the log";
    QCoreApplication::sendEvent(window->tbConectar, &enter);
    EXPECT_EQ(window->tbConectar->toolTip(), "Conectado...");
}

TEST_F(PrincipalWindow, LogIsNumberedByConnectionPosition) {
    writeIni();
    create();
    // Held by pointer so that this client can disconnect in the middle of the test. The different
    // loopback addresses tell the terminals apart.
    auto first = std::make_unique<LoopbackClient>("127.0.0.2", port());
    LoopbackClient second("127.0.0.3", port());
    ASSERT_TRUE(WaitUntil([&] { return log().size() == 2; }));
    EXPECT_EQ(log(), (QStringList{"00 - 127.0.0.2", "01 - 127.0.0.3"}));
    EXPECT_EQ(window->StatusPanel(1)->text(), QString::number(port()));

    first.reset();
    ASSERT_TRUE(WaitUntil([&] { return log().size() == 1; }));
    EXPECT_EQ(log(), QStringList{"00 - 127.0.0.3"});
    EXPECT_EQ(service->table().Terminals[0].Address, "127.0.0.2") << "the slot stays taken";
}

TEST_F(PrincipalWindow, RefreshResetsEntriesKeepsSlotsAndRereadsTheSettings) {
    writeIni();
    create();
    LoopbackClient a("127.0.0.2", port());
    LoopbackClient b("127.0.0.3", port());
    ASSERT_TRUE(WaitUntil([&] { return log().size() == 2; }));
    a.send("1234");
    // Waits for the digits to arrive; otherwise the entry could be empty after the refresh merely
    // because nothing had been received.
    ASSERT_TRUE(WaitUntil([&] { return service->table().EntryText[0] == "1234"; }));
    // Changed on disk while the service runs, so image 11 after the refresh can only come from
    // reading the file again.
    writeIni("Linguagem=11");

    window->tbRefreshClick();
    const TerminalTable& table = service->table();
    EXPECT_EQ(table.EntryText[0], "") << "the code being typed is abandoned";
    EXPECT_EQ(table.DisplayTimer[0], 1);
    EXPECT_EQ(table.Terminals[0].Address, "127.0.0.2");
    EXPECT_EQ(table.Terminals[1].Address, "127.0.0.3");
    EXPECT_EQ(log(), (QStringList{"00 - 127.0.0.2", "01 - 127.0.0.3"}));
    EXPECT_TRUE(a.connected());
    EXPECT_TRUE(b.connected());
    EXPECT_EQ(image(window->tbLinguagem), 11);
}

TEST_F(PrincipalWindow, FirstShowAppliesTheLanguageToPanelsMenuAndHints) {
    writeIni("Linguagem=10");
    create();
    // The text before the language is applied, which shows that the later "Socket" comes from the
    // first show.
    EXPECT_EQ(panels()[0], "Socket 1");
    window->show();
    EXPECT_FALSE(window->LanguagePending);
    EXPECT_EQ(panels(), (QStringList{"Socket", "", "", ""}));
    EXPECT_EQ(menuItems(), (QStringList{"View", "Disconnect", "Update", "-", " Exit"}));
    // The "-" in the list is only text, so the action itself is checked to be a real separator.
    EXPECT_TRUE(window->pmPrincipal->actions()[3]->isSeparator());
    EXPECT_EQ(window->tbSair->toolTip(), "Finish");
    EXPECT_EQ(window->lbLinguagem->text(), "Language");
    EXPECT_EQ(window->windowTitle(), "Plinvard - Ombrena Tecnologia Ltda");

    // Later activations apply nothing again.
    window->StatusPanel(0)->setText("kept");
    window->hide();
    window->show();
    EXPECT_EQ(panels()[0], "kept");
}

TEST_F(PrincipalWindow, PortugueseListsKeepTheSeparatorAndEmptyTheOtherPanels) {
    writeIni();
    create();
    window->show();
    EXPECT_EQ(panels(), (QStringList{"Socket", "", "", ""}));
    EXPECT_EQ(menuItems(),
              (QStringList{"Visualizar", "Desconectar", "Atualizar Valores", "-", "Sair"}));
    // Index 3 counts from zero, after Visualizar, Desconectar and Atualizar Valores.
    EXPECT_TRUE(window->pmPrincipal->actions()[3]->isSeparator());
    EXPECT_EQ(window->tbArquivoINI->toolTip(), QString::fromUtf8("Abrir arquivo de configuração"));
}

// Says whether the window is told that a tray exists, which decides how it is put away.
struct HideCase {
    const char* name;
    bool tray;
};

void PrintTo(const HideCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosingTheWindow : public PrincipalWindow, public ::testing::WithParamInterface<HideCase> {
protected:
    // Hidden into the tray, or minimised where there is none; never closed.
    void expectPutAway() {
        if (GetParam().tray) {
            EXPECT_TRUE(window->isHidden());
        } else {
            // Qt counts a minimised window as visible, so both checks are needed to tell it from a
            // hidden one.
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->isMinimized());
        }
    }
};

TEST_P(ClosingTheWindow, OnlyPutsItAwayAndTheServersKeepServing) {
    writeIni();
    create();
    // Set by hand, so both cases run the same on a desktop with or without a tray.
    window->setTrayAvailable(GetParam().tray);
    window->show();
    LoopbackClient a("127.0.0.2", port());
    ASSERT_TRUE(WaitUntil([&] { return log().size() == 1; }));
    // The first terminal puts the window away without any user action and uses up the flag.
    EXPECT_FALSE(window->HideOnFirstTerminal);
    expectPutAway();

    window->ShowWindow();
    // close() returns false when the close event is refused, as it must be while MayClose is
    // false.
    EXPECT_FALSE(window->close());
    expectPutAway();
    // A new connection after the refused close shows that the service still accepts terminals,
    // beyond keeping old ones.
    LoopbackClient b("127.0.0.3", port());
    EXPECT_TRUE(WaitUntil([&] { return log().size() == 2; }));
    EXPECT_TRUE(service->server().isListening());

    // The tray's "Visualizar" brings it back and puts it away again.
    window->miVisualizar->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    window->miVisualizar->trigger();
    expectPutAway();
}

TEST_P(ClosingTheWindow, SairAnsweredNoPutsItAwayAndYesEndsTheService) {
    writeIni();
    create();
    window->setTrayAvailable(GetParam().tray);
    window->show();
    {
        // The inner block ends this answer before the next one is set up, so No and Yes cannot
        // overlap.
        auto box = ModalAnswer::press(QMessageBox::No);
        window->tbSairClick();
        EXPECT_EQ(box.title(), "Sair");
        EXPECT_EQ(box.text(), "Deseja Encerrar o Aplicativo?");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
    }
    // No does not leave the window as it was: it is put away just as when it is closed.
    expectPutAway();
    EXPECT_FALSE(window->MayClose);
    EXPECT_TRUE(service->server().isListening());

    auto box = ModalAnswer::press(QMessageBox::Yes);
    window->tbSairClick();
    EXPECT_EQ(box.count(), 1);
    // Yes sets the flag that lets the window really close, and the servers and standby stop with
    // it.
    EXPECT_TRUE(window->MayClose);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(service->server().isListening());
    EXPECT_FALSE(service->standbyActive());
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClosingTheWindow,
                         ::testing::Values(HideCase{"WithTray", true},
                                           HideCase{"WithoutTray", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrincipalWindow, MenuSairEndsWithoutAsking) {
    writeIni();
    create();
    window->show();
    window->miSair->trigger(); // a question box here would block the test
    EXPECT_TRUE(window->MayClose);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(service->server().isListening());
}

TEST_F(PrincipalWindow, DestroyingTheWindowEmptiesTheMessageTables) {
    writeIni();
    create();
    // Makes sure the table was filled, or the empty strings below would prove nothing.
    ASSERT_FALSE(service->messages().MessageBoxText[2].empty());
    // Only the window is destroyed; the service has to outlive it because its tables are read
    // afterwards.
    window.reset();
    EXPECT_EQ(service->messages().MessageBoxText[2], "");
    EXPECT_EQ(service->messages().ObjectText[0], "");
}

TEST_F(PrincipalWindow, FolderAndConfigurationFileOpenInTheDesktopPrograms) {
    create(); // no Configuracao.ini yet
    // Counts the signal, which must stay at 0 after No and reach 1 after Yes.
    QSignalSpy configuration(window.get(), &TfmPrincipal::configurationRequested);
    {
        auto box = ModalAnswer::press(QMessageBox::No);
        window->tbArquivoINIClick();
        EXPECT_EQ(box.title(), "Aviso");
        EXPECT_EQ(box.text(),
                  QString::fromUtf8("Não existe arquivo de configuração.\r\nDeseja criar?"));
    }
    EXPECT_EQ(configuration.count(), 0);
    {
        auto box = ModalAnswer::press(QMessageBox::Yes);
        window->tbArquivoINIClick();
        EXPECT_EQ(box.count(), 1);
    }
    EXPECT_EQ(configuration.count(), 1) << "yes runs the configuration command";
    EXPECT_TRUE(opened.empty());

    // With the file in place the same button asks nothing and opens it, so no answer is prepared.
    writeIni();
    window->tbArquivoINIClick();
    window->tbExplorarClick();
    // The requests are expected in the order of the presses, as a kind followed by a path.
    EXPECT_EQ(opened, (std::vector<std::string>{"text " + folder.file("Configuracao.ini"),
                                                "folder " + folder.path()}));
}

TEST_F(PrincipalWindow, LanguageButtonTogglesTheListAndOtherButtonsCloseIt) {
    writeIni();
    create();
    // Needed for the checks below, since a child widget is not visible until its window is shown.
    window->show();
    EXPECT_TRUE(window->lvLinguagem->isHidden());
    QTest::mouseClick(window->tbLinguagem, Qt::LeftButton);
    EXPECT_TRUE(window->lvLinguagem->isVisible());
    EXPECT_TRUE(window->lbLinguagem->isVisible());
    QTest::mouseClick(window->tbLinguagem, Qt::LeftButton);
    EXPECT_TRUE(window->lvLinguagem->isHidden());

    // Opens the list again, so that the refresh button has something to close.
    QTest::mouseClick(window->tbLinguagem, Qt::LeftButton);
    QTest::mouseClick(window->tbRefresh, Qt::LeftButton);
    EXPECT_TRUE(window->lvLinguagem->isHidden());
    EXPECT_TRUE(window->lbLinguagem->isHidden());
}

} // namespace
