/*
 * Drives the configuration window through its real widgets and compares what the boxes show, what
 * the settings file holds and what the running service took from it. The fixture writes a web
 * search file, creates the main window over it, and open() brings up the configuration window with
 * its address list and file chooser replaced. Several tests rewrite the file after that setup and
 * before open(), because the boxes are loaded from disk when the window opens. Where a message is
 * expected, a ModalAnswer has to exist before the save or close that raises it, since that call
 * does not return until the box is closed.
 */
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
#include "support/FileSizeLimit.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace {

// The main window over its service (servers on, web search), and the configuration
// window opened from it with two made-up computer addresses and a file chooser that the
// test answers.
class ConfigurationWindow : public PrincipalWindow {
protected:
    // The file has to be on disk before create(), because the service takes its port and its
    // search system from it.
    void SetUp() override {
        PrincipalWindow::SetUp();
        writeIni("", "Tipo=2\r\nURL=loja.local\r\nArquivo=p.php\r\nRecurso=COD");
        create();
        window->show();
    }

    // Opens the window as the tool button does; a second call gives back the same object. The two
    // hooks can be set only after the click, when the tabs can be found, and they go in before the
    // wait because the setup tab fills its address list on activation. Without the wait, checks on
    // focus and on the fields reset by activation would run too early.
    TfmConfiguracao* open() {
        window->tbConfiguracaoClick();
        TfmConfiguracao* c = window->Configuracao();
        udp().LocalAddresses = [] {
            return netsetup::FormatLocalAddresses({"192.168.0.10", "10.0.0.5"});
        };
        // Stands in for the file dialog: it notes the folder the dialog would start in and answers
        // with chosenFile at once.
        tab().ChooseTableFile = [this](const QString& start) {
            chooserStarts << start;
            return chosenFile;
        };
        EXPECT_TRUE(QTest::qWaitForWindowActive(c));
        return c;
    }
    // A component of the configuration window by its name, as the language files name it.
    template <typename T> T* child(const char* name) const {
        // The class and the object name must both match, so a label is not found when a line edit
        // is asked for under its name.
        T* found = window->Configuracao()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QTabWidget* tabs(const char* name) const { return child<QTabWidget>(name); }
    // click() runs the whole save before it returns, any message box included, so the file and the
    // boxes can be checked on the next line.
    void save() const { child<QPushButton>("btmOK")->click(); }
    SettingsTab& tab() const { return *child<SettingsTab>("TabSheet1"); }
    UdpTab& udp() const { return *child<UdpTab>("TabSheet3"); }
    // The sub-page has the same number as the search system: 0 text table, 1 network, 2 web, 3
    // database.
    int shownSubPage() const { return tabs("PageControl2")->currentIndex(); }
    std::string ini(const char* section, const char* key) const {
        return ProfileFile(folder.file("Configuracao.ini")).readString(section, key, "<none>");
    }
    // Setting the index by code emits currentIndexChanged, but not activated, and emits nothing
    // when that system is already the current one.
    void choose(int system) { combo("cbSistemaPSQ")->setCurrentIndex(system); }

    // One entry for each time the chooser was asked, in order, so its size is the number of times
    // the user would have seen the dialog.
    QStringList chooserStarts;
    // The chooser's answer; empty plays a user who cancels.
    QString chosenFile;
};

// One of the two windows is visible at a time: opening hides the main one and closing brings it
// back.
TEST_F(ConfigurationWindow, IsCreatedOnceAndTakesTheMainWindowsPlace) {
    TfmConfiguracao* c = open();
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(c->windowTitle(), QString::fromUtf8("Configuração"));
    EXPECT_EQ(tabs("PageControl1")->currentWidget(), child<QWidget>("TabSheet1"));
    EXPECT_EQ(tabs("PageControl1")->indexOf(child<QWidget>("TabSheet2")), 1);
    EXPECT_EQ(tabs("PageControl1")->indexOf(child<QWidget>("TabSheet3")), 2);
    EXPECT_EQ(tabs("PageControl1")->tabText(1), "Mensagem");
    EXPECT_NE(child<QWidget>("pnViewer"), nullptr);
    EXPECT_EQ(child<QWidget>("pnViewer")->objectName(), "pnViewer");
    EXPECT_EQ(child<ProductTableViewer>("Viewer")->parentWidget(), child<QWidget>("pnViewer"))
        << "the table viewer sits on the tab";
    EXPECT_EQ(child<ProductTableViewer>("Viewer")->TablePath(), QString())
        << "no table configured yet";

    // Loaded from the file: the web page alone, with its fields.
    EXPECT_EQ(combo("cbSistemaPSQ")->currentIndex(), 2);
    EXPECT_EQ(shownSubPage(), 2);
    // The pages of other systems are hidden, not removed, so the web page keeps index 2 and still
    // matches its entry in the list.
    EXPECT_FALSE(tabs("PageControl2")->isTabVisible(0));
    EXPECT_FALSE(tabs("PageControl2")->isTabVisible(1));
    EXPECT_EQ(edit("edURL")->text(), "loja.local");
    EXPECT_EQ(edit("edRecurso")->text(), "COD");
    EXPECT_EQ(edit("edTempoLimite")->text(), "8");
    EXPECT_EQ(edit("edMoeda")->text(), "$");
    EXPECT_EQ(edit("edPorta")->toolTipDuration(), 8000);
    EXPECT_EQ(c->savedPortText(), QString::number(port()));

    c->close();
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(open(), c) << "hidden, not destroyed";
}

// Values longer than what a person may type into their box are loaded whole and written
// back unchanged by a save with no edit; typing stops at the box's limit (a port has five
// digits).
TEST_F(ConfigurationWindow, LongValuesAreKeptWholeAndTypingStopsAtTheLimit) {
    // Replaces the file under a service that is already running, so the long values below can only
    // have come from a load at opening.
    folder.write("Configuracao.ini", "[Programa]\r\nPorta=47011\r\n"
                                     "[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=50500\r\n"
                                     "[Mensagem]\r\nConsulta=120\r\nStandby=4\r\n"
                                     "NumCaractereLinha=13\r\nMoeda=US$.\r\n");
    open();
    EXPECT_EQ(edit("edPorta")->text(), "47011");
    EXPECT_EQ(edit("edPSQ_Externa")->text(), "50500");
    // The box takes two typed digits and this value has three. A QLineEdit maximum length also
    // cuts text set by code, to "12" here, and the next save would then store 12 in place of 120.
    EXPECT_EQ(edit("edTempoConsulta")->text(), "120");
    EXPECT_EQ(edit("edMoeda")->text(), "US$.");
    save();
    EXPECT_EQ(ini("Programa", "Porta"), "47011");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Porta"), "50500");
    EXPECT_EQ(ini("Mensagem", "Consulta"), "120");
    EXPECT_EQ(ini("Mensagem", "Moeda"), "US$.");

    // Each row types at least one character too many and expects the first ones to stay: five
    // digits for a port, two for the seconds and the character count, three for the currency.
    const struct {
        const char* box;
        const char* typed;
        const char* kept;
    } typing[] = {{"edPorta", "123456", "12345"},   {"edPSQ_Externa", "654321", "65432"},
                  {"edTempoConsulta", "987", "98"}, {"edQtdeChar", "123", "12"},
                  {"edMoeda", "ABCD", "ABC"},       {"edPortaRemota", "123456", "12345"}};
    for (const auto& t : typing) {
        QLineEdit* box = edit(t.box);
        // Emptied first: a box still holding its loaded value would have no room for the typed
        // keys, as the end of this test shows for the currency.
        box->clear();
        QTest::keyClicks(box, t.typed);
        EXPECT_EQ(box->text(), t.kept) << t.box;
    }
    // A longer loaded value may be shortened, never lengthened.
    edit("edMoeda")->setText("US$.");
    // With the caret at the end, X would make five characters. The box already holds four against
    // a limit of three, so the key is refused and the text stays whole instead of being cut to
    // three.
    edit("edMoeda")->end(false);
    QTest::keyClicks(edit("edMoeda"), "X");
    EXPECT_EQ(edit("edMoeda")->text(), "US$.");
    QTest::keyClick(edit("edMoeda"), Qt::Key_Backspace);
    EXPECT_EQ(edit("edMoeda")->text(), "US$");
}

// The database search has its entry and page; a save with no edit keeps every key of
// [Banco_Dados] (the password too, never shown) and writes nothing of the web search.
TEST_F(ConfigurationWindow, DatabaseSearchIsShownAndAnUneditedSaveKeepsIt) {
    // [Registro] belongs to another page of the window; its Dias=30 is there to show that a save
    // of the database search leaves it alone.
    folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() +
                                         "\r\n"
                                         "[Sistema_Pesquisa]\r\nTipo=3\r\n"
                                         "[Banco_Dados]\r\nDriver=QPSQL\r\nServidor=db.loja\r\n"
                                         "Porta=5432\r\nBase=loja\r\nUsuario=leitor\r\n"
                                         "Senha=segredo\r\nConsulta=SELECT 1\r\nTempoLimite=7\r\n"
                                         "[Registro]\r\nDias=30\r\n");
    open();
    EXPECT_EQ(combo("cbSistemaPSQ")->currentIndex(), 3);
    EXPECT_EQ(combo("cbSistemaPSQ")->currentText(), "Banco de dados");
    EXPECT_EQ(shownSubPage(), 3);
    EXPECT_EQ(edit("edBancoServidor")->text(), "db.loja");
    EXPECT_EQ(edit("edBancoPorta")->text(), "5432");
    EXPECT_EQ(edit("edBancoSenha")->text(), "") << "the stored password is never shown";
    EXPECT_EQ(edit("edBancoSenha")->echoMode(), QLineEdit::Password);
    // The placeholder is the other text an empty box displays, so it must not carry the password
    // either.
    EXPECT_FALSE(edit("edBancoSenha")->placeholderText().contains("segredo"));

    save();
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "3");
    // The web page is hidden while the database is chosen, and the keys of a hidden page are not
    // written: the key is absent, not empty.
    EXPECT_EQ(ini("Sistema_Pesquisa", "URL"), "<none>");
    EXPECT_EQ(ini("Banco_Dados", "Driver"), "QPSQL");
    EXPECT_EQ(ini("Banco_Dados", "Senha"), "segredo");
    EXPECT_EQ(ini("Banco_Dados", "TempoLimite"), "7");
    EXPECT_EQ(ini("Registro", "Dias"), "30");
    // The box was empty when saving, yet the service still has the password after reading the file
    // again. An empty password box means "keep the stored one", not "clear it".
    EXPECT_EQ(service->settings().BancoSenha, "segredo");

    // A typed password replaces it, and is not shown back either.
    QTest::keyClicks(edit("edBancoSenha"), "nova");
    save();
    EXPECT_EQ(ini("Banco_Dados", "Senha"), "nova");
    // The box is emptied after the save, so the next save without typing keeps "nova" by the same
    // rule.
    EXPECT_EQ(edit("edBancoSenha")->text(), "");
}

// "Testar" runs the query shown once for the code typed beside it, on a real database, and
// shows the answer, a code not found, or the database's error.
TEST_F(ConfigurationWindow, DatabaseTestShowsTheAnswerOrTheError) {
    const QString base = QString::fromStdString(folder.file("loja.db"));
    {
        // The database and query objects live in this block so that both are gone when
        // removeDatabase runs; Qt warns that the connection is still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(base);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The first two runs type no query, so the one already in the box has to fit this table
        // and its column names. The price is shown as the database gives it, 990, with no currency
        // or decimal point.
        ASSERT_TRUE(q.exec("CREATE TABLE produtos (codigo TEXT, descricao TEXT, preco INTEGER, "
                           "observacao TEXT)"));
        ASSERT_TRUE(q.exec("INSERT INTO produtos VALUES ('789', 'CAFE 500G', 990, 'kg')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
    open();
    choose(3);
    edit("edBancoDriver")->setText("QSQLITE");
    edit("edBancoBase")->setText(base);
    auto* run = child<QPushButton>("btBancoTestar");
    // The button is disabled while a query runs, so its return to enabled marks the end of the
    // test. qWaitFor keeps the event loop going meanwhile, which lets the answer arrive; the
    // result label is read only after that.
    const auto test = [&](const char* code) {
        edit("edBancoCodigo")->setText(code);
        run->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->isEnabled(); }, 10000));
        return label("lbBancoResultado")->text();
    };
    EXPECT_EQ(test("789"), "789  |  CAFE 500G  |  990  |  kg");
    EXPECT_EQ(test("1"), QString::fromUtf8("1: Código não encontrado."));
    edit("edBancoConsulta")->setText("SELECT nada FROM nenhuma WHERE x = :codigo");
    // Only the name of the missing table is looked for, since the rest of the sentence is the
    // database driver's own wording.
    EXPECT_TRUE(test("789").contains("nenhuma")) << label("lbBancoResultado")->text().toStdString();
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "2") << "a test saves nothing";
}

// A save that cannot write the file says so in the language in force, with the reason.
TEST_F(ConfigurationWindow, AFailedSaveSaysNothingWasSavedAndWhy) {
    open();
    const std::string before = folder.read("Configuracao.ini");
    edit("edMoeda")->setText("US$");
    auto box = ModalAnswer::press(QMessageBox::Ok);
    {
        // Eight bytes are fewer than the settings file needs, so the write fails with EFBIG, the
        // error whose text is expected in the message. The block ends the limit before the results
        // are checked.
        FileSizeLimit full(8); // the disk is full
        save();
    }
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_TRUE(box.text().startsWith(QString::fromUtf8("Não foi possível criar o arquivo.")))
        << box.text().toStdString();
    EXPECT_TRUE(box.text().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << box.text().toStdString();
    EXPECT_TRUE(box.text().contains("Configuracao.ini"));
    // The old bytes are all still there: a save that fails halfway must not leave a shortened file
    // behind.
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
}

// The open-file dialog of the product table offers the text files, with the filter of the
// language in force; the tab's own chooser shows that dialog.
TEST_F(ConfigurationWindow, OpenFileDialogFiltersTextFilesInTheLanguage) {
    const struct {
        int code;
        const char* filter;
    } cases[] = {{9, "Arquivo Texto (*.txt *.csv *.dat)"},
                 {10, "Text File (*.txt *.csv *.dat)"},
                 {11, "Archivo Texto (*.txt *.csv *.dat)"}};
    for (const auto& c : cases) {
        // The fixture starts in Portuguese, code 9, so the first pass needs no switch. The other
        // two close the window first, because the new language is taken up when it opens again.
        if (c.code != 9) {
            window->Configuracao()->close();
            window->LanguageSwitch(c.code);
        }
        open();
        EXPECT_EQ(child<QFileDialog>("OpenDialog1")->nameFilters(), QStringList{c.filter})
            << c.code;
    }

    // This tab has no window around it and no replaced hook, so its built-in chooser opens a real
    // QFileDialog. Its filter is Portuguese although Spanish was chosen last: the switch has not
    // reached this separate tab.
    SettingsTab alone;
    QStringList shown;
    // Runs while the dialog blocks sbOpenFileClick(): it copies the filters, then rejects the
    // dialog, and the click returns false for a cancelled choice.
    ModalAnswer cancel([&shown](QWidget& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            shown = files->nameFilters();
            files->reject();
        }
    });
    EXPECT_FALSE(alone.sbOpenFileClick());
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(shown, QStringList{"Arquivo Texto (*.txt *.csv *.dat)"});
}

TEST_F(ConfigurationWindow, ToolBarOpensTheFolderAndTheFileInTheDesktopPrograms) {
    TfmConfiguracao* c = open();
    // Both hooks only note the path, so no desktop program is started. The first one reports
    // failure and the second must still run, with no message box in between.
    c->OpenFolder = [this](const std::string& path) {
        opened.push_back("folder " + path);
        return false; // a failing start is ignored
    };
    c->OpenTextFile = [this](const std::string& path) {
        opened.push_back("text " + path);
        return true;
    };
    child<QToolButton>("tbExplorer")->click();
    child<QToolButton>("tbIniFile")->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"folder " + folder.path(),
                                                "text " + folder.file("Configuracao.ini")}));
}

TEST_F(ConfigurationWindow, SavingTheNetworkSearchWithoutPortStores5050AndFocusesIt) {
    open();
    choose(1);
    EXPECT_EQ(shownSubPage(), 1);
    // An empty port is not an error, unlike a typed 0: it becomes 5050, which is both shown and
    // saved, and the focus goes to the box so that the user notices.
    edit("edPSQ_Externa")->clear();
    edit("edPermitidos")->setText("10.0.0.9,10.0.0.10");
    save();
    EXPECT_EQ(edit("edPSQ_Externa")->text(), "5050");
    EXPECT_TRUE(edit("edPSQ_Externa")->hasFocus());
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "1");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Porta"), "5050");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Permitidos"), "10.0.0.9,10.0.0.10");
    EXPECT_EQ(ini("Sistema_Pesquisa", "URL"), "loja.local") << "not shown, so kept";
    EXPECT_EQ(service->settings().Sistema_Pesquisa, 1) << "the refresh re-read the file";
    EXPECT_EQ(service->settings().Permitidos, "10.0.0.9,10.0.0.10");
}

// The external search program's port is checked like the terminals' when that system is
// chosen: 0 is no port. With another system chosen its box is not shown, and not checked.
TEST_F(ConfigurationWindow, TheNetworkSearchPortMustBeAPort) {
    open();
    choose(1);
    const std::string before = folder.read("Configuracao.ini");
    edit("edPSQ_Externa")->setText("0");
    auto box = ModalAnswer::press(QMessageBox::Ok);
    save();
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    // The warning opens with the caption of the box's own label, which tells the user which field
    // is meant.
    EXPECT_TRUE(box.text().startsWith(label("lbPortaSck2")->text())) << box.text().toStdString();
    EXPECT_TRUE(box.text().contains("1 a 65535")) << box.text().toStdString();
    EXPECT_EQ(folder.read("Configuracao.ini"), before) << "nothing saved";
    // focusWidget() is the focus the window remembers, and it holds even while the window is
    // inactive after the message. hasFocus() would need the window to be active again.
    EXPECT_EQ(window->Configuracao()->focusWidget(), edit("edPSQ_Externa"));

    // The box still holds 0, but the text search hides it, so the save passes and the message
    // count stays at 1. The chooser hook answers with no file, which does not stop this save.
    choose(0);
    save();
    EXPECT_EQ(box.count(), 1) << box.text().toStdString();
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "0");
}

TEST_F(ConfigurationWindow, SavingTheWebSearchWithThreeEmptyFieldsFillsThemAndFocusesTheURL) {
    open();
    edit("edURL")->clear();
    edit("edArquivoHtml")->clear();
    edit("edRecurso")->clear();
    // A time limit of 0 is replaced by 8 on saving, without a warning, just as the three empty
    // fields get their defaults.
    edit("edTempoLimite")->setText("0");
    edit("edMoeda")->setText("R$");
    save();
    EXPECT_EQ(edit("edURL")->text(), settings::DefaultWebHost);
    EXPECT_EQ(edit("edArquivoHtml")->text(), "consultarphp.php");
    EXPECT_EQ(edit("edRecurso")->text(), "CODIGO");
    EXPECT_EQ(edit("edTempoLimite")->text(), "8");
    EXPECT_TRUE(edit("edURL")->hasFocus());
    EXPECT_EQ(ini("Sistema_Pesquisa", "URL"), settings::DefaultWebHost);
    EXPECT_EQ(ini("Sistema_Pesquisa", "TempoLimite"), "8");
    EXPECT_EQ(ini("Mensagem", "Moeda"), "R$");
    EXPECT_EQ(service->settings().URL, std::string("http://") + settings::DefaultWebHost + "/");
}

TEST_F(ConfigurationWindow, SavingTheTextSearchWithTheChooserCancelledStillSaves) {
    open();
    choose(0);
    chosenFile.clear(); // the user cancels
    save();
    EXPECT_EQ(chooserStarts.size(), 2) << "once by the save, once more by the writer";
    EXPECT_EQ(chooserStarts.value(0).toStdString(), folder.path()) << "the program's folder";
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tipo"), "0");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tabela"), "");
    EXPECT_EQ(ini("Sistema_Pesquisa", "Formato"), "0");
    EXPECT_EQ(combo("cbTipoDoArquivo")->currentIndex(), 0);
}

// The settings file is Windows-1252: a table whose name it cannot spell would be stored as
// "????.txt" and never found, so it is refused with a message.
TEST_F(ConfigurationWindow, ATableNameOutsideWindows1252IsRefused) {
    open();
    // A name that can be stored goes in first, so the refusal below has an earlier choice to
    // preserve. Only paths are handed over here and no file is written, so the outcome depends on
    // the name alone.
    chosenFile = QString::fromStdString(folder.file("tabela.txt"));
    tab().findChild<QToolButton*>("sbOpenFile")->click();
    chosenFile = QString::fromStdString(folder.file("\xd0\xa6\xd0\xb5\xd0\xbd\xd1\x8b.txt"));
    {
        ModalAnswer box = ModalAnswer::press(QMessageBox::Ok);
        tab().findChild<QToolButton*>("sbOpenFile")->click();
        ASSERT_EQ(box.count(), 1);
        EXPECT_EQ(box.title(), "Aviso");
        EXPECT_TRUE(box.text().contains(QString::fromUtf8("\xd0\xa6\xd0\xb5\xd0\xbd\xd1\x8b.txt")))
            << box.text().toStdString();
    }
    EXPECT_EQ(edit("edTabelaProduto")->text(), "tabela.txt") << "the table held before stays";
}

TEST_F(ConfigurationWindow, ChoosingATableShowsItsNameAndEmptiesTheURLAndThePort) {
    open();
    // The port is filled so that its clearing can be seen; the URL already came from the file.
    // Choosing a table empties the fields of the two other search systems.
    edit("edPSQ_Externa")->setText("5050");
    chosenFile = QString::fromStdString(folder.file("tabela.txt"));
    child<QToolButton>("sbOpenFile")->click();
    EXPECT_EQ(edit("edTabelaProduto")->text(), "tabela.txt");
    // The box shows the bare file name and the tooltip carries the full path, which is also what
    // the save stores in Tabela.
    EXPECT_EQ(edit("edTabelaProduto")->toolTip(), chosenFile);
    EXPECT_EQ(edit("edURL")->text(), "");
    EXPECT_EQ(edit("edPSQ_Externa")->text(), "");
    // Index 0 goes with the .txt ending chosen here.
    EXPECT_EQ(combo("cbTipoDoArquivo")->currentIndex(), 0);

    choose(0);
    save();
    EXPECT_EQ(chooserStarts.size(), 1) << "a chosen table is not asked for again";
    EXPECT_EQ(ini("Sistema_Pesquisa", "Tabela"), folder.file("tabela.txt"));
}

// One way to press Save: whether the servers are on at that moment, and whether another port was
// typed before it.
struct PortCase {
    const char* name;
    bool running;
    bool changePort;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PortCase; without it a failure would print the struct's raw bytes.
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class SavePort : public ConfigurationWindow, public ::testing::WithParamInterface<PortCase> {};

// A restart on the same port cannot be told from no restart by looking at the listening state or
// the port number. A connected terminal gives it away: it is dropped by a restart and stays
// connected otherwise.
TEST_P(SavePort, RestartsTheServerOnlyWhenItRanAndThePortChanged) {
    const PortCase& c = GetParam();
    open();
    // The fixture starts with the servers on, so one click on the connect button turns them off.
    if (!c.running) {
        window->tbConectarClick();
    }
    ASSERT_EQ(service->serversOn(), c.running);
    const int before = service->settings().Porta;
    // A terminal connected before the save: a restart of the server drops it.
    std::unique_ptr<LoopbackClient> terminal;
    if (c.running) {
        terminal = std::make_unique<LoopbackClient>(QStringLiteral("127.0.0.5"), port());
        ASSERT_TRUE(terminal->connected());
        // The connection has to be in the log before the save. If it were still on its way, the
        // empty log expected after a restart could be empty for the wrong reason.
        ASSERT_TRUE(WaitUntil([this] { return !service->connectionLog().empty(); }));
    }
    // A port claimed for this test alone: one probed here could be found free by another
    // test running beside it, and the second listener's failure would wait on a message box.
    const auto wanted = static_cast<quint16>(FreePort());
    if (c.changePort) {
        edit("edPorta")->setText(QString::number(wanted));
    }
    save();
    // A save never starts stopped servers: in the StoppedChanged case they stay off, while the
    // settings still take the new port.
    EXPECT_EQ(service->serversOn(), c.running);
    EXPECT_EQ(service->server().isListening(), c.running);
    if (c.running) {
        EXPECT_EQ(port(), c.changePort ? wanted : before);
        const std::vector<std::string> kept{"00 - 127.0.0.5"};
        if (c.changePort) {
            EXPECT_TRUE(service->connectionLog().empty()) << "restarted: the terminal dropped";
            // The drop is checked from the terminal's end too, as an emptied log alone would not
            // prove that the connection closed.
            EXPECT_TRUE(terminal->waitDisconnected());
        } else {
            EXPECT_EQ(service->connectionLog(), kept) << "not restarted: the terminal stays";
            EXPECT_TRUE(terminal->connected());
        }
    }
    EXPECT_EQ(service->settings().Porta, c.changePort ? wanted : before);
}

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SavePort,
                         ::testing::Values(PortCase{"RunningUnchanged", true, false},
                                           PortCase{"RunningChanged", true, true},
                                           PortCase{"StoppedChanged", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigurationWindow, ClosingWithUnsavedScreensAsksAndNoSavesNothing) {
    TfmConfiguracao* c = open();
    // Reads the folder again at each call, so the lists before and after a close can be compared.
    const auto screenFiles = [this] {
        return QDir(QString::fromStdString(folder.file("Telas"))).entryList({"*.cfg"}, QDir::Files);
    };
    const QStringList screensBefore = screenFiles();
    // A new screen in the editor: its save button is enabled until it is saved.
    child<QToolButton>("sbNovo")->click();
    ASSERT_TRUE(child<QToolButton>("sbSalvar")->isEnabled());
    const std::string before = folder.read("Configuracao.ini");
    // A settings edit pending together with the unsaved screen: one answer decides for both. No
    // must write neither, and Yes must write the screen file and this currency.
    edit("edMoeda")->setText("X");
    {
        auto box = ModalAnswer::press(QMessageBox::No);
        c->close();
        ASSERT_EQ(box.count(), 1);
        EXPECT_EQ(box.title(), "Salvar");
        // The message texts are held in Windows-1252 and have to be converted before they are
        // compared with what the box shows.
        EXPECT_EQ(box.text(), win1252::toUnicode(service->messages().MessageBoxText[3]));
    }
    EXPECT_EQ(screenFiles(), screensBefore);
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(window->isVisible());

    // No language switch took place, so the reopened window still has both edits. The second close
    // therefore asks again, and Yes can save the same "X" and the same new screen.
    open();
    {
        auto box = ModalAnswer::press(QMessageBox::Yes);
        c->close();
        EXPECT_EQ(box.count(), 1);
    }
    EXPECT_EQ(screenFiles().size(), screensBefore.size() + 1) << "the new screen was saved";
    EXPECT_FALSE(child<QToolButton>("sbSalvar")->isEnabled());
    EXPECT_EQ(ini("Mensagem", "Moeda"), "X");
    EXPECT_TRUE(window->isVisible());
}

// The window's Save closes the screen editor's unsaved edit: its save button is disabled,
// so closing the window afterwards asks nothing.
TEST_F(ConfigurationWindow, SaveDisablesTheScreenEditorsSaveButton) {
    TfmConfiguracao* c = open();
    child<QToolButton>("sbNovo")->click();
    ASSERT_TRUE(child<QToolButton>("sbSalvar")->isEnabled());
    save();
    EXPECT_FALSE(child<QToolButton>("sbSalvar")->isEnabled());
    // The answer is prepared although no question is expected: if one came up, the test would fail
    // on the count instead of hanging on an open box.
    auto box = ModalAnswer::press(QMessageBox::Yes);
    c->close();
    EXPECT_EQ(box.count(), 0);
}

// The settings page says whether it shows what was last loaded or saved.
TEST_F(ConfigurationWindow, SettingsPageTellsWhetherItChanged) {
    open();
    // Seen through its base class, as the page is asked only whether it changed.
    const ConfigurationPage& page = tab();
    EXPECT_FALSE(page.Changed()) << "as loaded";
    edit("edMoeda")->setText("US$");
    EXPECT_TRUE(page.Changed());
    save();
    EXPECT_FALSE(page.Changed()) << "as saved";
    // The chosen search system counts as a change, as the text in a box does.
    choose(1);
    EXPECT_TRUE(page.Changed());
}

TEST_F(ConfigurationWindow, ReopenedAfterALanguageSwitchSpeaksItAndRestoresTheSelections) {
    TfmConfiguracao* c = open();
    EXPECT_EQ(label("lbPorta")->text(), "Porta");
    choose(0); // not saved
    edit("edURL")->setText("typed");
    c->close();
    // The switch makes the next opening load the captions and the settings again. The unsaved
    // choice of system 0 and the typed URL are lost, and the file's system 2 and loja.local come
    // back.
    window->LanguageSwitch(10);
    open();
    EXPECT_EQ(c->windowTitle(), "Configuration");
    EXPECT_EQ(label("lbPorta")->text(), "Port");
    EXPECT_EQ(tabs("PageControl1")->tabText(0), "Configuration");
    EXPECT_EQ(combo("cbSistemaPSQ")->itemText(1), "Network");
    EXPECT_EQ(combo("cbSistemaPSQ")->currentIndex(), 2) << "restored from the file";
    EXPECT_EQ(shownSubPage(), 2);
    EXPECT_EQ(edit("edURL")->text(), "loja.local");
    EXPECT_EQ(label("lbMac")->text(), "MAC Address");

    // Without a switch, an activation keeps what the window shows.
    choose(0);
    c->close();
    open();
    EXPECT_EQ(combo("cbSistemaPSQ")->currentIndex(), 0);
}

TEST_F(ConfigurationWindow, EveryActivationResetsTheSetupFieldsButTheWirelessOnes) {
    TfmConfiguracao* c = open();
    EXPECT_EQ(combo("cbIPRemoto")->count(), 2);
    EXPECT_EQ(combo("cbIPRemoto")->itemText(0), "10.0.0.5") << "the last address first";
    EXPECT_EQ(combo("cbIPRemoto")->currentText(), "10.0.0.5");
    EXPECT_EQ(edit("edIPLocal")->text(), "10.0.0.");
    EXPECT_EQ(edit("edMac")->text(), QString::fromStdString(netsetup::DefaultMac()));
    EXPECT_EQ(edit("edPortaRemota")->text(), QString::number(port()))
        << "the settings tab's terminal port";
    EXPECT_EQ(edit("edSenha")->echoMode(), QLineEdit::Password);

    edit("edMac")->setText("X");
    edit("edGateway")->setText("1.1.1.1");
    edit("edSSID")->setText("rede");
    edit("edSenha")->setText("segredo");
    edit("edPorta")->setText("2001");
    c->close();
    open();
    EXPECT_EQ(edit("edMac")->text(), QString::fromStdString(netsetup::DefaultMac()));
    EXPECT_EQ(edit("edGateway")->text(), "0.0.0.0");
    EXPECT_EQ(edit("edMask")->text(), "255.255.255.0");
    EXPECT_EQ(edit("edPortaLocal")->text(), "1001");
    // The box of the settings tab is the source, not the file: 2001 was typed there and no save
    // ran in this test.
    EXPECT_EQ(edit("edPortaRemota")->text(), "2001");
    EXPECT_EQ(edit("edSSID")->text(), "rede");
    EXPECT_EQ(edit("edSenha")->text(), "segredo");
    EXPECT_EQ(c->savedPortText(), "2001");
}

TEST_F(ConfigurationWindow, SetupTabChecksSendsAndClearsItsStatusLine) {
    open();
    tabs("PageControl1")->setCurrentWidget(&udp());
    // A local socket plays the terminal. Port 0 lets the system pick a free one, and the sender is
    // pointed at it, so nothing is broadcast on the network.
    QUdpSocket terminal;
    ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
    udp().Sender.setDestination(QHostAddress::LocalHost, terminal.localPort());
    udp().BroadcastWaitMs = 50;

    edit("edMac")->setText("02C3D9000A1"); // 11 characters
    child<QPushButton>("btBroad")->click();
    EXPECT_EQ(label("lbBroadCast")->text(),
              QString::fromUtf8("MAC Address não contem 12 digitos."));
    // The MAC still has 11 characters here, yet the message is about empty fields: that check
    // comes before the one on the length.
    edit("edPortaLocal")->clear();
    child<QPushButton>("btBroad")->click();
    EXPECT_EQ(label("lbBroadCast")->text(),
              QString::fromUtf8("Todos  os campos devem estar preenchidos!"));
    // Both refusals happened before sending, so nothing may have reached the terminal.
    EXPECT_FALSE(terminal.hasPendingDatagrams());

    edit("edPortaLocal")->setText("1001");
    edit("edMac")->setText("02C3D9000A1B");
    edit("edIPLocal")->setText("10.0.0.20");
    edit("edSSID")->setText("Caf\u00e9");
    edit("edSenha")->setText("s;1");
    child<QPushButton>("btBroad")->click();
    EXPECT_EQ(label("lbBroadCast")->text(), "Broadcast enviado com sucesso!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal.hasPendingDatagrams(); }, 5000));
    // The buffer is given the exact size of the waiting datagram, since readDatagram discards what
    // does not fit.
    QByteArray datagram(static_cast<int>(terminal.pendingDatagramSize()), '\0');
    terminal.readDatagram(datagram.data(), datagram.size());
    // Nine fields joined by semicolons between the bytes 0x82 and 0x83, in the order MAC, terminal
    // address and port, computer address and port, mask, gateway, network name, password. The é
    // goes out as the single byte 0xE9, and the semicolon inside the password is sent as it is.
    // The first literal ends right after \x82 because a hex escape would take the digits of the
    // MAC into itself.
    EXPECT_EQ(datagram.toStdString(), "\x82"
                                      "02C3D9000A1B;10.0.0.20;1001;10.0.0.5;" +
                                          std::to_string(port()) +
                                          ";255.255.255.0;0.0.0.0;Caf\xe9;s;1\x83");

    edit("edMask")->setFocus();
    EXPECT_EQ(label("lbBroadCast")->text(), "") << "a box taking the focus empties it";
    // Sends again to fill the status line once more. click() does not move the focus, so the text
    // stays until the tab changes.
    child<QPushButton>("btBroad")->click();
    tabs("PageControl1")->setCurrentIndex(0);
    EXPECT_EQ(label("lbBroadCast")->text(), "") << "so does changing the tab";
}

TEST_F(ConfigurationWindow, MacBoxTurnsLettersUpAndKeepsSixCharacters) {
    open();
    tabs("PageControl1")->setCurrentWidget(&udp());
    // Starts with exactly six characters, the length that Backspace does not go below. The typed a
    // becomes the seventh as A; the first Backspace removes it and the second changes nothing.
    edit("edMac")->setText("02C3D9");
    edit("edMac")->setFocus();
    edit("edMac")->end(false);
    QTest::keyClicks(edit("edMac"), "a");
    EXPECT_EQ(edit("edMac")->text(), "02C3D9A");
    QTest::keyClick(edit("edMac"), Qt::Key_Backspace);
    QTest::keyClick(edit("edMac"), Qt::Key_Backspace);
    EXPECT_EQ(edit("edMac")->text(), "02C3D9") << "not below 6 by Backspace";
    edit("edMac")->selectAll();
    QTest::keyClick(edit("edMac"), Qt::Key_Backspace);
    EXPECT_EQ(edit("edMac")->text(), "") << "a selection is deleted as usual";
}

TEST_F(ConfigurationWindow, ChoosingAComputerAddressMovesTheTerminalUnlessRouted) {
    open();
    edit("edIPLocal")->setText("172.16.0.20");
    emit combo("cbIPRemoto")->activated(1); // 192.168.0.10
    EXPECT_EQ(edit("edIPLocal")->text(), "192.168.0.20");
    edit("edIPLocal")->setText("172.16.0.20");
    edit("edGateway")->setText("172.16.0.1");
    emit combo("cbIPRemoto")->activated(0);
    EXPECT_EQ(edit("edIPLocal")->text(), "172.16.0.20");
}

// The window fits a 1024x768 screen (a title bar and a task bar left over) and every
// caption fits its label, in the three languages; with PLINVARD_SCREENSHOTS set, the main
// window and each tab are saved there at 1024x768 for a look.
TEST_F(ConfigurationWindow, FitsA1024x768ScreenInEveryLanguage) {
    const QString shots = qEnvironmentVariable("PLINVARD_SCREENSHOTS");
    // 60 pixels of the height are set aside for the title bar and the task bar, which leaves 708.
    const QSize screen(1024, 768 - 60);
    for (const int code : {9, 10, 11}) {
        if (code != 9) {
            window->Configuracao()->close();
            window->LanguageSwitch(code);
        }
        const char* language = code == 9 ? "pt" : code == 10 ? "en" : "es";
        if (!shots.isEmpty()) {
            // The main window as it stands centred on a 1024x768 screen.
            QPixmap desktop(1024, 768);
            desktop.fill(Qt::darkCyan);
            // Taken before open(), because the main window is hidden while the configuration
            // window shows. The painter below is a temporary that ends with its statement, so the
            // picture is complete when it is saved.
            const QPixmap shown = window->grab();
            QPainter(&desktop).drawPixmap((1024 - shown.width()) / 2, (768 - shown.height()) / 2,
                                          shown);
            desktop.save(QDir(shots).filePath(QStringLiteral("main-%1.png").arg(language)));
        }
        TfmConfiguracao* c = open();
        // A layout's hint does not include a minimum size set by hand, so the larger of the two is
        // taken for the width and for the height.
        const QSize least = c->minimumSizeHint().expandedTo(c->minimumSize());
        EXPECT_LE(least.width(), screen.width()) << language;
        EXPECT_LE(least.height(), screen.height()) << language;
        c->resize(1024, 768 - 60);
        QTabWidget* pages = tabs("PageControl1");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            // A page just brought to the front gets its final geometry when the pending layout
            // events run; measured before that, the labels could have old widths.
            QApplication::processEvents();
            // The screen editor places its headings itself (its page scrolls where the
            // window is narrower than its layout): the labels of the other pages are checked.
            const bool editor = pages->widget(page)->objectName() == "TabSheet2";
            for (const QLabel* label : pages->widget(page)->findChildren<QLabel*>()) {
                if (editor) {
                    break;
                }
                // Labels that wrap may be narrower than their hint without losing text, and hidden
                // ones need not have been laid out, so neither kind is measured.
                if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_GE(label->width(), label->sizeHint().width())
                        << language << " " << label->objectName().toStdString();
                }
            }
            if (!shots.isEmpty()) {
                c->grab().save(
                    QDir(shots).filePath(QStringLiteral("config-%1-%2.png")
                                             .arg(pages->widget(page)->objectName(), language)));
            }
        }
        // The database page, the tallest of the search systems.
        pages->setCurrentIndex(0);
        // Chosen without saving; the next language switch loads the web search from the file
        // again.
        choose(3);
        QApplication::processEvents();
        for (const QLabel* label : child<QWidget>("TabSheet7")->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
                EXPECT_GE(label->width(), label->sizeHint().width())
                    << language << " " << label->objectName().toStdString();
            }
        }
        if (!shots.isEmpty()) {
            c->grab().save(
                QDir(shots).filePath(QStringLiteral("config-database-%1.png").arg(language)));
        }
        // The query log, web console and weighed labels pages of the settings column.
        QTabWidget* column = tabs("PageControl3");
        for (const char* name : {"tsRegistro", "tsConsole", "tsBalanca"}) {
            column->setCurrentWidget(child<QWidget>(name));
            QApplication::processEvents();
            for (const QLabel* label : child<QWidget>(name)->findChildren<QLabel*>()) {
                if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty()) {
                    EXPECT_GE(label->width(), label->sizeHint().width())
                        << language << " " << label->objectName().toStdString();
                }
            }
            for (const QWidget* box : child<QWidget>(name)->findChildren<QWidget*>()) {
                EXPECT_LE(box->geometry().right(), child<QWidget>(name)->width())
                    << language << " " << box->objectName().toStdString() << " cut off";
            }
            if (!shots.isEmpty()) {
                c->grab().save(QDir(shots).filePath(
                    QStringLiteral("pages-%1-%2.png").arg(QLatin1String(name), language)));
            }
        }
        // The same window serves all three languages, so the column goes back to its first page
        // before the next pass.
        column->setCurrentIndex(0);
    }
}

} // namespace

namespace {

// The screen editor and the product table viewer at 1024x768 in every language: the editor
// needs no more than the screen's width, the table shows in the viewer's grid, and the
// editor's buttons speak the language. With PLINVARD_SCREENSHOTS set to a folder, each page
// is saved there as a PNG ("editor-pt.png", "viewer-en.png" ...).
TEST_F(ConfigurationWindow, EditorAndViewerIn1024x768InEveryLanguage) {
    // The second product has an empty last field, which has to survive loading. Both this table
    // and the screen below are on disk before the window first opens.
    folder.write("tabela.txt", "7891000100103;ARROZ TIPO 1 5KG;1990;OFERTA\r\n"
                               "7891000200200;FEIJAO CARIOCA 1KG;799;\r\n");
    QDir().mkpath(QString::fromStdString(folder.file("Telas")));
    folder.write("Telas/Tela_Grafica_0.cfg",
                 "[Arquivo Base]\r\nMSG=[00,OFERTA];[01,R$ 130];\r\n[Texto0]\r\nX=20\r\nY=4\r\n"
                 "Size=16\r\nStyle=1\r\nFonte=Liberation Sans\r\n[Texto1]\r\nX=130\r\nY=30\r\n"
                 "Size=100\r\nStyle=0\r\nFonte=DejaVu Serif\r\n"
                 "[Agenda]\r\nDe=01/12\r\nAte=24/12\r\nDias=6,7\r\nInicio=07:00\r\n"
                 "Fim=10:00\r\n");
    const QByteArray shots = qgetenv("PLINVARD_SCREENSHOTS");
    const std::pair<int, const char*> languages[] = {{9, "pt"}, {10, "en"}, {11, "es"}};
    const char* const newCaption[] = {"Novo", "New", "Nuevo"};
    const char* const untilCaption[] = {"Até", "Until", "Hasta"};
    // Index into the two caption arrays, which follow the order of the languages. It goes up
    // inside the check of the New button, so the later check of the Until label uses n - 1.
    int n = 0;
    for (const auto& [code, name] : languages) {
        window->LanguageSwitch(code);
        TfmConfiguracao* c = open();
        c->resize(1024, 768);
        EXPECT_LE(c->findChild<QWidget*>("MessageTab")->minimumSizeHint().width(), 1024 - 16)
            << name;
        EXPECT_EQ(c->findChild<QToolButton*>("sbNovo")->text(), newCaption[n++]) << name;

        c->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
        c->findChild<ProductTableViewer*>("Viewer")->SetTablePath(
            QString::fromStdString(folder.file("tabela.txt")));
        c->findChild<QPushButton*>("btnAbrirArquivo")->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The timer's handler is called by hand at each poll, so the loading moves on
                // without waiting for the timer to fire.
                c->findChild<ProductTableViewer*>("Viewer")->Timer1Timer();
                return !c->findChild<ProductTableViewer*>("Viewer")->Loading();
            },
            10000));
        // Rows count from 1 here, so 2 is the second line of the file. Each of the four fields is
        // written with a semicolon after it, so the line that ended in "799;" comes back ending in
        // "799;;".
        EXPECT_EQ(c->findChild<ProductTableViewer*>("Viewer")->model().grid().SavedLine(2),
                  "7891000200200;FEIJAO CARIOCA 1KG;799;;");
        if (!shots.isEmpty()) {
            QTest::qWait(50); // the layouts follow the new captions
            EXPECT_TRUE(c->grab().save(shots + "/viewer-" + name + ".png"));
        }
        c->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
        auto* list = c->findChild<QListWidget*>("flbArquivoCFG");
        // front() needs at least one match, so the screen written above has to be in the list by
        // now.
        list->setCurrentRow(
            list->row(list->findItems("Tela_Grafica_0.cfg", Qt::MatchExactly).front()));
        // The text numbered 01 in the MSG line of the file.
        EXPECT_EQ(c->findChild<QLineEdit*>("edTexto1")->text(), "R$ 130") << name;
        EXPECT_EQ(c->findChild<QLineEdit*>("edDias")->text(), "6,7") << name;
        EXPECT_EQ(c->findChild<QLabel*>("lbAte")->text(), QString::fromUtf8(untilCaption[n - 1]))
            << name;
        if (!shots.isEmpty()) {
            QTest::qWait(50);
            EXPECT_TRUE(c->grab().save(shots + "/editor-" + name + ".png"));
        }
        // Editing, with an hour the server would not understand: the warning shows.
        c->findChild<QToolButton*>("sbEdit")->click();
        auto* fim = c->findChild<QLineEdit*>("edFim");
        fim->selectAll();
        QTest::keyClicks(fim, "25h");
        // isHidden() looks at the label's own state, so the answer does not depend on whether the
        // widgets around it are visible.
        EXPECT_FALSE(c->findChild<QLabel*>("lbAgendaAviso")->isHidden()) << name;
        if (!shots.isEmpty()) {
            QTest::qWait(50);
            EXPECT_TRUE(c->grab().save(shots + "/editor-schedule-" + name + ".png"));
        }
        // The hour the file came with is put back and saved, so the next language starts from the
        // same schedule. Saving also matters for close(): with an unsaved screen it would ask a
        // question, and no ModalAnswer is there to close it.
        fim->selectAll();
        QTest::keyClicks(fim, "10:00");
        c->findChild<QToolButton*>("sbSalvar")->click();
        c->close();
    }
}

} // namespace
