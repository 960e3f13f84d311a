#include "gui/configuration/TfmConfiguracao.h"
#include "gui/PrincipalWindow.h"
#include "gui/configuration/MessageTab.h"
#include "gui/configuration/ProductTableViewer.h"
#include "gui/configuration/SettingsTab.h"
#include "gui/configuration/UdpTab.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"
#include "search/ProductGrid.h"
#include "search/ProductGridModel.h"
#include "settings/NetworkSetup.h"
#include "settings/SettingsFile.h"
#include "support/ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>
#include <ostream>

namespace {

// The main window over its service (servers on, web search), and the configuration
// window opened from it with two made-up computer addresses and a file chooser that the
// test answers.
class ConfigurationWindow : public PrincipalWindow {
protected:
    void SetUp() override {
        PrincipalWindow::SetUp();
        writeIni("", "Tipo=2\r\nURL=loja.local\r\nArquivo=p.php\r\nRecurso=COD");
        create();
        window->show();
    }

    TfmConfiguracao* open() {
        window->tbConfiguracaoClick();
        TfmConfiguracao* c = window->Configuracao();
        c->TabSheet3->LocalAddresses = [] {
            return netsetup::FormatLocalAddresses({"192.168.0.10", "10.0.0.5"});
        };
        c->TabSheet1->ChooseTableFile = [this](const QString& start) {
            chooserStarts << start;
            return chosenFile;
        };
        EXPECT_TRUE(QTest::qWaitForWindowActive(c));
        return c;
    }
    SettingsTab& tab() { return *window->Configuracao()->TabSheet1; }
    UdpTab& udp() { return *window->Configuracao()->TabSheet3; }
    std::string ini(const char* section, const char* key) const {
        return ProfileFile(folder.file("Configuracao.ini")).readString(section, key, "<none>");
    }
    void choose(int system) { tab().cbSistemaPSQ->setCurrentIndex(system); }

    QStringList chooserStarts;
    QString chosenFile;
};

TEST_F(ConfigurationWindow, IsCreatedOnceAndTakesTheMainWindowsPlace) {
    TfmConfiguracao* c = open();
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(c->windowTitle(), QString::fromUtf8("Configuração"));
    EXPECT_EQ(c->PageControl1->currentWidget(), c->TabSheet1);
    EXPECT_EQ(c->PageControl1->indexOf(c->TabSheet2), 1);
    EXPECT_EQ(c->PageControl1->indexOf(c->TabSheet3), 2);
    EXPECT_EQ(c->PageControl1->tabText(1), "Mensagem");
    EXPECT_NE(tab().pnViewer, nullptr);
    EXPECT_EQ(tab().pnViewer->objectName(), "pnViewer");
    EXPECT_EQ(c->Viewer->parentWidget(), tab().pnViewer) << "the table viewer sits on the tab";
    EXPECT_EQ(c->Viewer->TablePath(), QString()) << "no table configured yet";

    // Loaded from the file: the web page alone, with its fields.
    EXPECT_EQ(tab().cbSistemaPSQ->currentIndex(), 2);
    EXPECT_EQ(tab().ShownSubPage(), 2);
    EXPECT_FALSE(tab().PageControl2->isTabVisible(0));
    EXPECT_FALSE(tab().PageControl2->isTabVisible(1));
    EXPECT_EQ(tab().edURL->text(), "loja.local");
    EXPECT_EQ(tab().edRecurso->text(), "COD");
    EXPECT_EQ(tab().edTempoLimite->text(), "8");
    EXPECT_EQ(tab().edMoeda->text(), "$");
    EXPECT_EQ(tab().edPorta->toolTipDuration(), 8000);
    EXPECT_EQ(tab().edPorta->maxLength(), 4);
    EXPECT_EQ(tab().edMoeda->maxLength(), 3);
    EXPECT_EQ(tab().edQtdeChar->maxLength(), 2);
    EXPECT_EQ(c->SavedPortText, "0");

    c->close();
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(open(), c) << "hidden, not destroyed";
}

TEST_F(ConfigurationWindow, ToolBarOpensTheFolderAndTheFileInTheDesktopPrograms) {
    TfmConfiguracao* c = open();
    c->OpenFolder = [this](const std::string& path) {
        opened.push_back("folder " + path);
        return false; // a failing start is ignored
    };
    c->OpenTextFile = [this](const std::string& path) {
        opened.push_back("text " + path);
        return true;
    };
    c->tbExplorer->click();
    c->tbIniFile->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"folder " + folder.path(),
                                                "text " + folder.file("Configuracao.ini")}));
}

TEST_F(ConfigurationWindow, SavingTheNetworkSearchWithoutPortStores5050AndFocusesIt) {
    open();
    choose(1);
    EXPECT_EQ(tab().ShownSubPage(), 1);
    tab().edPSQ_Externa->clear();
    tab().edPermitidos->setText("10.0.0.9,10.0.0.10");
    tab().btmOK->click();
    EXPECT_EQ(tab().edPSQ_Externa->text(), "5050");
    EXPECT_TRUE(tab().edPSQ_Externa->hasFocus());
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "1");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Porta"), "5050");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Permitidos"), "10.0.0.9,10.0.0.10");
    EXPECT_EQ(ini("Sistema_Pesquisa", "URL"), "<none>");
    EXPECT_EQ(service->settings().Sistema_Pesquisa, 1) << "the refresh re-read the file";
    EXPECT_EQ(service->settings().Permitidos, "10.0.0.9,10.0.0.10");
}

TEST_F(ConfigurationWindow, SavingTheWebSearchWithThreeEmptyFieldsFillsThemAndFocusesTheURL) {
    open();
    tab().edURL->clear();
    tab().edArquivoHtml->clear();
    tab().edRecurso->clear();
    tab().edTempoLimite->setText("0");
    tab().edMoeda->setText("R$");
    tab().btmOK->click();
    EXPECT_EQ(tab().edURL->text(), settings::DefaultWebHost);
    EXPECT_EQ(tab().edArquivoHtml->text(), "consultarphp.php");
    EXPECT_EQ(tab().edRecurso->text(), "CODIGO");
    EXPECT_EQ(tab().edTempoLimite->text(), "8");
    EXPECT_TRUE(tab().edURL->hasFocus());
    EXPECT_EQ(ini("Sistema_Pesquisa", "URL"), settings::DefaultWebHost);
    EXPECT_EQ(ini("Sistema_Pesquisa", "TempoLimite"), "8");
    EXPECT_EQ(ini("Mensagem", "Moeda"), "R$");
    EXPECT_EQ(service->settings().URL, std::string("http://") + settings::DefaultWebHost + "/");
}

TEST_F(ConfigurationWindow, SavingTheTextSearchWithTheChooserCancelledStillSaves) {
    open();
    choose(0);
    chosenFile.clear(); // the user cancels
    tab().btmOK->click();
    EXPECT_EQ(chooserStarts.size(), 2) << "once by the save, once more by the writer";
    EXPECT_EQ(chooserStarts.value(0).toStdString(), folder.path()) << "the program's folder";
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "0");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tabela"), "");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Formato"), "0");
    EXPECT_EQ(tab().cbTipoDoArquivo->currentIndex(), 0);
}

// The settings file is Windows-1252: a table whose name it cannot spell would be stored as
// "????.txt" and never found, so it is refused with a message.
TEST_F(ConfigurationWindow, ATableNameOutsideWindows1252IsRefused) {
    open();
    chosenFile = QString::fromStdString(folder.file("tabela.txt"));
    tab().sbOpenFile->click();
    chosenFile = QString::fromStdString(folder.file("\xd0\xa6\xd0\xb5\xd0\xbd\xd1\x8b.txt"));
    {
        ModalAnswer box = ModalAnswer::press(QMessageBox::Ok);
        tab().sbOpenFile->click();
        ASSERT_EQ(box.count(), 1);
        EXPECT_EQ(box.title(), "Aviso");
        EXPECT_TRUE(box.text().contains(QString::fromUtf8("\xd0\xa6\xd0\xb5\xd0\xbd\xd1\x8b.txt")))
            << box.text().toStdString();
    }
    EXPECT_EQ(tab().edTabelaProduto->text(), "tabela.txt") << "the table held before stays";
}

TEST_F(ConfigurationWindow, ChoosingATableShowsItsNameAndEmptiesTheURLAndThePort) {
    open();
    tab().edPSQ_Externa->setText("5050");
    chosenFile = QString::fromStdString(folder.file("tabela.txt"));
    tab().sbOpenFile->click();
    EXPECT_EQ(tab().edTabelaProduto->text(), "tabela.txt");
    EXPECT_EQ(tab().edTabelaProduto->toolTip(), chosenFile);
    EXPECT_EQ(tab().edURL->text(), "");
    EXPECT_EQ(tab().edPSQ_Externa->text(), "");
    EXPECT_EQ(tab().cbTipoDoArquivo->currentIndex(), 0);

    choose(0);
    tab().btmOK->click();
    EXPECT_EQ(chooserStarts.size(), 1) << "a chosen table is not asked for again";
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tabela"), folder.file("tabela.txt"));
}

struct PortCase {
    const char* name;
    bool running;
    bool changePort;
};

void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class SavePort : public ConfigurationWindow, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SavePort, RestartsTheServerOnlyWhenItRanAndThePortChanged) {
    const PortCase& c = GetParam();
    open();
    if (!c.running) {
        window->tbConectarClick();
    }
    ASSERT_EQ(service->serversOn(), c.running);
    const quint16 before = port();
    // A port that is free now and fits the box's four digits.
    quint16 wanted = 0;
    for (quint16 candidate = 9301; candidate < 9999 && wanted == 0; candidate += 7) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::AnyIPv4, candidate)) {
            wanted = candidate;
        }
    }
    ASSERT_NE(wanted, 0);
    if (c.changePort) {
        tab().edPorta->setText(QString::number(wanted));
    }
    tab().btmOK->click();
    EXPECT_EQ(service->serversOn(), c.running);
    EXPECT_EQ(service->server().isListening(), c.running);
    if (c.running) {
        // Porta=0 takes a new free port at every start: an unchanged port proves no restart.
        EXPECT_EQ(port(), c.changePort ? wanted : before);
    }
    EXPECT_EQ(service->settings().Porta, c.changePort ? wanted : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavePort,
                         ::testing::Values(PortCase{"RunningUnchanged", true, false},
                                           PortCase{"RunningChanged", true, true},
                                           PortCase{"StoppedChanged", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigurationWindow, ClosingWithUnsavedScreensAsksAndNoSavesNothing) {
    TfmConfiguracao* c = open();
    int editorSaves = 0;
    c->EditorHasUnsavedChanges = [] { return true; };
    c->EditorSave = [&editorSaves] { ++editorSaves; };
    const std::string before = folder.read("Configuracao.ini");
    tab().edMoeda->setText("X");
    {
        auto box = ModalAnswer::press(QMessageBox::No);
        c->close();
        ASSERT_EQ(box.count(), 1);
        EXPECT_EQ(box.title(), "Salvar");
        EXPECT_EQ(box.text(), win1252::toUnicode(service->messages().MessageBoxText[3]));
    }
    EXPECT_EQ(editorSaves, 0);
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(window->isVisible());

    open();
    {
        auto box = ModalAnswer::press(QMessageBox::Yes);
        c->close();
        EXPECT_EQ(box.count(), 1);
    }
    EXPECT_EQ(editorSaves, 1);
    EXPECT_EQ(ini("Mensagem", "Moeda"), "X");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ConfigurationWindow, ReopenedAfterALanguageSwitchSpeaksItAndRestoresTheSelections) {
    TfmConfiguracao* c = open();
    EXPECT_EQ(tab().lbPorta->text(), "Porta");
    choose(0); // not saved
    tab().edURL->setText("typed");
    c->close();
    window->LanguageSwitch(10);
    open();
    EXPECT_EQ(c->windowTitle(), "Configuration");
    EXPECT_EQ(tab().lbPorta->text(), "Port");
    EXPECT_EQ(c->PageControl1->tabText(0), "Configuration");
    EXPECT_EQ(tab().cbSistemaPSQ->itemText(1), "Network");
    EXPECT_EQ(tab().cbSistemaPSQ->currentIndex(), 2) << "restored from the file";
    EXPECT_EQ(tab().ShownSubPage(), 2);
    EXPECT_EQ(tab().edURL->text(), "loja.local");
    EXPECT_EQ(udp().lbMac->text(), "MAC Address");

    // Without a switch, an activation keeps what the window shows.
    choose(0);
    c->close();
    open();
    EXPECT_EQ(tab().cbSistemaPSQ->currentIndex(), 0);
}

TEST_F(ConfigurationWindow, EveryActivationResetsTheSetupFieldsButTheWirelessOnes) {
    TfmConfiguracao* c = open();
    EXPECT_EQ(udp().cbIPRemoto->count(), 2);
    EXPECT_EQ(udp().cbIPRemoto->itemText(0), "10.0.0.5") << "the last address first";
    EXPECT_EQ(udp().cbIPRemoto->currentText(), "10.0.0.5");
    EXPECT_EQ(udp().edIPLocal->text(), "10.0.0.");
    EXPECT_EQ(udp().edMac->text(), QString::fromStdString(netsetup::DefaultMac()));
    EXPECT_EQ(udp().edPortaRemota->text(), "0") << "the settings tab's terminal port";
    EXPECT_EQ(udp().edSenha->echoMode(), QLineEdit::Password);

    udp().edMac->setText("X");
    udp().edGateway->setText("1.1.1.1");
    udp().edSSID->setText("rede");
    udp().edSenha->setText("segredo");
    tab().edPorta->setText("2001");
    c->close();
    open();
    EXPECT_EQ(udp().edMac->text(), QString::fromStdString(netsetup::DefaultMac()));
    EXPECT_EQ(udp().edGateway->text(), "0.0.0.0");
    EXPECT_EQ(udp().edMask->text(), "255.255.255.0");
    EXPECT_EQ(udp().edPortaLocal->text(), "1001");
    EXPECT_EQ(udp().edPortaRemota->text(), "2001");
    EXPECT_EQ(udp().edSSID->text(), "rede");
    EXPECT_EQ(udp().edSenha->text(), "segredo");
    EXPECT_EQ(c->SavedPortText, "2001");
}

TEST_F(ConfigurationWindow, SetupTabChecksSendsAndClearsItsStatusLine) {
    TfmConfiguracao* c = open();
    c->PageControl1->setCurrentWidget(&udp());
    QUdpSocket terminal;
    ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
    udp().Sender.setDestination(QHostAddress::LocalHost, terminal.localPort());
    udp().BroadcastWaitMs = 50;

    udp().edMac->setText("02C3D9000A1"); // 11 characters
    udp().btBroad->click();
    EXPECT_EQ(udp().lbBroadCast->text(), QString::fromUtf8("MAC Address não contem 12 digitos."));
    udp().edPortaLocal->clear();
    udp().btBroad->click();
    EXPECT_EQ(udp().lbBroadCast->text(),
              QString::fromUtf8("Todos  os campos devem estar preenchidos!"));
    EXPECT_FALSE(terminal.hasPendingDatagrams());

    udp().edPortaLocal->setText("1001");
    udp().edMac->setText("02C3D9000A1B");
    udp().edIPLocal->setText("10.0.0.20");
    udp().edSSID->setText("Caf\u00e9");
    udp().edSenha->setText("s;1");
    udp().btBroad->click();
    EXPECT_EQ(udp().lbBroadCast->text(), "Broadcast enviado com sucesso!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal.hasPendingDatagrams(); }, 5000));
    QByteArray datagram(static_cast<int>(terminal.pendingDatagramSize()), '\0');
    terminal.readDatagram(datagram.data(), datagram.size());
    EXPECT_EQ(datagram.toStdString(),
              "\x82"
              "02C3D9000A1B;10.0.0.20;1001;10.0.0.5;0;255.255.255.0;0.0.0.0;Caf\xe9;s;1\x83");

    udp().edMask->setFocus();
    EXPECT_EQ(udp().lbBroadCast->text(), "") << "a box taking the focus empties it";
    udp().btBroad->click();
    c->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(udp().lbBroadCast->text(), "") << "so does changing the tab";
}

TEST_F(ConfigurationWindow, MacBoxTurnsLettersUpAndKeepsSixCharacters) {
    TfmConfiguracao* c = open();
    c->PageControl1->setCurrentWidget(&udp());
    udp().edMac->setText("02C3D9");
    udp().edMac->setFocus();
    udp().edMac->end(false);
    QTest::keyClicks(udp().edMac, "a");
    EXPECT_EQ(udp().edMac->text(), "02C3D9A");
    QTest::keyClick(udp().edMac, Qt::Key_Backspace);
    QTest::keyClick(udp().edMac, Qt::Key_Backspace);
    EXPECT_EQ(udp().edMac->text(), "02C3D9") << "not below 6 by Backspace";
    udp().edMac->selectAll();
    QTest::keyClick(udp().edMac, Qt::Key_Backspace);
    EXPECT_EQ(udp().edMac->text(), "") << "a selection is deleted as usual";
}

TEST_F(ConfigurationWindow, ChoosingAComputerAddressMovesTheTerminalUnlessRouted) {
    open();
    udp().edIPLocal->setText("172.16.0.20");
    emit udp().cbIPRemoto->activated(1); // 192.168.0.10
    EXPECT_EQ(udp().edIPLocal->text(), "192.168.0.20");
    udp().edIPLocal->setText("172.16.0.20");
    udp().edGateway->setText("172.16.0.1");
    emit udp().cbIPRemoto->activated(0);
    EXPECT_EQ(udp().edIPLocal->text(), "172.16.0.20");
}

// Every caption fits its label, in both languages; with PLINVARD_SCREENSHOTS set the two
// tabs are saved there as pictures for a look.
TEST_F(ConfigurationWindow, CaptionsFitInPortugueseAndEnglish) {
    const QString shots = qEnvironmentVariable("PLINVARD_SCREENSHOTS");
    for (const int code : {9, 10}) {
        if (code != 9) {
            window->Configuracao()->close();
            window->LanguageSwitch(code);
        }
        TfmConfiguracao* c = open();
        const char* language = code == 9 ? "pt" : "en";
        for (QWidget* page : {static_cast<QWidget*>(&tab()), static_cast<QWidget*>(&udp())}) {
            c->PageControl1->setCurrentWidget(page);
            QApplication::processEvents();
            for (const QLabel* label : page->findChildren<QLabel*>()) {
                if (label->isVisible() && !label->wordWrap()) {
                    EXPECT_GE(label->width(), label->sizeHint().width())
                        << language << " " << label->objectName().toStdString();
                }
            }
            if (!shots.isEmpty()) {
                c->grab().save(QDir(shots).filePath(
                    QStringLiteral("config-%1-%2.png").arg(page->objectName(), language)));
            }
        }
    }
}

} // namespace

namespace {

// The screen editor and the product table viewer at 1024x768 in every language: the editor
// needs no more than the screen's width, the table shows in the viewer's grid, and the
// editor's buttons speak the language. With PLINVARD_SCREENSHOTS set to a folder, each page
// is saved there as a PNG ("editor-pt.png", "viewer-en.png" ...).
TEST_F(ConfigurationWindow, EditorAndViewerIn1024x768InEveryLanguage) {
    folder.write("tabela.txt", "7891000100103;ARROZ TIPO 1 5KG;1990;OFERTA\r\n"
                               "7891000200200;FEIJAO CARIOCA 1KG;799;\r\n");
    QDir().mkpath(QString::fromStdString(folder.file("Telas")));
    folder.write("Telas/Tela_Grafica_0.cfg",
                 "[Arquivo Base]\r\nMSG=[00,OFERTA];[01,R$ 130];\r\n[Texto0]\r\nX=20\r\nY=4\r\n"
                 "Size=16\r\nStyle=1\r\nFonte=Liberation Sans\r\n[Texto1]\r\nX=130\r\nY=30\r\n"
                 "Size=100\r\nStyle=0\r\nFonte=DejaVu Serif\r\n");
    const QByteArray shots = qgetenv("PLINVARD_SCREENSHOTS");
    const std::pair<int, const char*> languages[] = {{9, "pt"}, {10, "en"}, {11, "es"}};
    const char* const newCaption[] = {"Novo", "New", "Nuevo"};
    int n = 0;
    for (const auto& [code, name] : languages) {
        window->LanguageSwitch(code);
        TfmConfiguracao* c = open();
        c->resize(1024, 768);
        EXPECT_LE(c->TabSheet2->minimumSizeHint().width(), 1024 - 16) << name;
        EXPECT_EQ(c->findChild<QToolButton*>("sbNovo")->text(), newCaption[n++]) << name;

        c->PageControl1->setCurrentIndex(0);
        c->Viewer->SetTablePath(QString::fromStdString(folder.file("tabela.txt")));
        c->findChild<QPushButton*>("btnAbrirArquivo")->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                c->Viewer->Timer1Timer();
                return !c->Viewer->Loading();
            },
            10000));
        EXPECT_EQ(c->Viewer->model().grid().SavedLine(2), "7891000200200;FEIJAO CARIOCA 1KG;799;;");
        if (!shots.isEmpty()) {
            QTest::qWait(50); // the layouts follow the new captions
            EXPECT_TRUE(c->grab().save(shots + "/viewer-" + name + ".png"));
        }
        c->PageControl1->setCurrentIndex(1);
        auto* list = c->findChild<QListWidget*>("flbArquivoCFG");
        list->setCurrentRow(
            list->row(list->findItems("Tela_Grafica_0.cfg", Qt::MatchExactly).front()));
        EXPECT_EQ(c->findChild<QLineEdit*>("edTexto1")->text(), "R$ 130") << name;
        if (!shots.isEmpty()) {
            QTest::qWait(50);
            EXPECT_TRUE(c->grab().save(shots + "/editor-" + name + ".png"));
        }
        c->close();
    }
}

} // namespace
