// The query log, web console and weighed labels pages of the configuration window's
// settings tab, used as a person would: typed into, switched with keys, saved with the
// button or Enter; the file's bytes are read after each save.
#include "gui/PrincipalWindow.h"
#include "gui/configuration/TfmConfiguracao.h"
#include "platform/ProfileFile.h"
#include "querylog/ChainDatabase.h"
#include "search/PostgresServer.h"
#include "support/FreePort.h"
#include "support/ModalAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

namespace fs = std::filesystem;

// What the configuration window's Save writes for the web search of this file: a file that
// a save with no edit leaves as it is. portText: the terminal port.
std::string savedBase(const std::string& portText) {
    return "[Programa]\r\nPorta=" + portText +
           "\r\nLinguagem=9\r\n\r\n"
           "[Sistema_Pesquisa]\r\nTipo=2\r\nURL=loja.local\r\nArquivo=p.php\r\nRecurso=COD\r\n"
           "TempoLimite=8\r\n\r\n"
           "[Mensagem]\r\nConsulta=6\r\nStandby=4\r\nNumCaractereLinha=13\r\nMoeda=$\r\n";
}

class ServicePages : public PrincipalWindow {
protected:
    // The window over a file that holds base and then extra.
    void openWith(const std::string& extra,
                  fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read) {
        folder.write("Configuracao.ini", savedBase(FreePortText()) + extra);
        fs::permissions(file(), mode);
        create();
        window->show();
        window->tbConfiguracaoClick();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->Configuracao()));
        before = folder.read("Configuracao.ini");
    }
    std::string file() const { return folder.file("Configuracao.ini"); }
    fs::perms mode() const { return fs::status(file()).permissions() & fs::perms::all; }

    template <typename T> T* child(const char* name) const {
        T* found = window->Configuracao()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QCheckBox* check(const char* name) const { return child<QCheckBox>(name); }
    QTabWidget* column() const { return child<QTabWidget>("PageControl3"); }
    // Brings the page to the front, as a click on its tab would.
    void page(const char* name) const { column()->setCurrentWidget(child<QWidget>(name)); }
    // Replaces what the box shows by typing: the text selected, then the keys.
    void type(const char* box, const char* keys) const {
        QLineEdit* e = edit(box);
        e->setFocus();
        e->selectAll();
        if (*keys == '\0') {
            QTest::keyClick(e, Qt::Key_Delete);
        } else {
            QTest::keyClicks(e, QString::fromUtf8(keys));
        }
    }
    void save() const { child<QPushButton>("btmOK")->click(); }
    std::string ini(const char* section, const char* key) const {
        return ProfileFile(file()).readString(section, key, "<none>");
    }
    // Every text that a widget of the window shows or holds for showing.
    QStringList shownTexts() const {
        QStringList texts;
        for (const QWidget* w : window->Configuracao()->findChildren<QWidget*>()) {
            texts << w->toolTip();
            if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
                texts << e->text() << e->placeholderText() << e->displayText();
            } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
                texts << l->text();
            }
        }
        return texts;
    }
    bool shown(const QString& secret) const {
        for (const QString& text : shownTexts()) {
            if (text.contains(secret)) {
                return true;
            }
        }
        return false;
    }

    std::string before;
};

// A file without [Registro], [Console] and [Balanca]: the pages show the defaults the
// service takes, and a save with no edit leaves the file byte for byte, its mode too.
TEST_F(ServicePages, AnUntouchedSaveLeavesAFileWithoutTheSectionsAsItWas) {
    openWith("");
    EXPECT_TRUE(check("ckRegistroAtivo")->isChecked());
    EXPECT_EQ(edit("edRegistroDias")->text(), "90");
    EXPECT_EQ(child<QComboBox>("cbRegistroDriver")->currentIndex(), 0) << "QSQLITE";
    EXPECT_EQ(edit("edRegistroPorta")->text(), "");
    EXPECT_TRUE(check("ckConsoleAtivo")->isChecked());
    EXPECT_EQ(edit("edConsolePorta")->text(), "8081");
    EXPECT_EQ(edit("edConsolePermitidos")->text(), "127.0.0.1");
    EXPECT_FALSE(check("ckBalancaAtivo")->isChecked());
    EXPECT_EQ(edit("edBalancaPrefixos")->text(), "2");
    EXPECT_EQ(edit("edBalancaLayout")->text(), "2CCCCCXPPPPPD");

    save();
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read);
    // Typed and typed back: the same value as the default is no change either.
    page("tsRegistro");
    type("edRegistroDias", "91");
    type("edRegistroDias", "90");
    save();
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
}

// An on/off key that the file writes its own way shows what the service makes of it, and
// keeps its text until its box is switched.
TEST_F(ServicePages, AnOnOffKeyKeepsItsTextUntilSwitched) {
    openWith("[Registro]\r\nAtivo=sim\r\n[Balanca]\r\nAtivo=2\r\n");
    EXPECT_TRUE(check("ckRegistroAtivo")->isChecked()) << "not a number: the default, on";
    EXPECT_FALSE(check("ckBalancaAtivo")->isChecked()) << "only 1 reads the labels";
    save();
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
    page("tsBalanca");
    QTest::keyClick(check("ckBalancaAtivo"), Qt::Key_Space);
    save();
    EXPECT_EQ(ini("Balanca", "Ativo"), "1");
    EXPECT_EQ(ini("Registro", "Ativo"), "sim");
}

// The sample file the package installs, with its commented keys: a save with no edit keeps
// its three sections byte for byte; a shop's name typed joins its section.
TEST_F(ServicePages, TheSampleFilesSectionsSurviveASave) {
    std::ifstream in(PLINVARD_SAMPLE_INI, std::ios::binary);
    std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = sample.find("Porta=1001");
    ASSERT_NE(at, std::string::npos);
    sample.replace(at, 10, "Porta=" + FreePortText()); // never the terminals' real port
    folder.write("Configuracao.ini", sample);
    create();
    window->show();
    window->tbConfiguracaoClick();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->Configuracao()));
    const auto sections = [this] {
        const std::string bytes = folder.read("Configuracao.ini");
        return bytes.substr(bytes.find("[Balanca]"));
    };
    const std::string kept = sections();
    ASSERT_NE(kept.find(";Loja=Centro"), std::string::npos);
    save();
    EXPECT_EQ(sections(), kept);

    page("tsRegistro");
    type("edRegistroLoja", "Centro");
    save();
    // After the section's last line, ended CR LF as every line of the sample and every line
    // the writer writes.
    std::string withShop = kept;
    withShop.insert(kept.find('\n', kept.find(";Loja=Centro")) + 1, "Loja=Centro\r\n");
    EXPECT_EQ(sections(), withShop);
    EXPECT_EQ(service->settings().RegistroLoja, "Centro");
}

// A changed box writes its key into its section, a new section after the others with an
// empty line after it; every other line keeps its bytes: comments, keys the window does not
// know, blanks around a value, a driver the window does not offer.
TEST_F(ServicePages, AChangedFieldLandsInItsSectionAndEveryOtherLineKeepsItsBytes) {
    const std::string registro = "[Registro]\r\n; kept 30 days\r\nDias = 30\r\nDriver=QMYSQL\r\n"
                                 "Outro=x\r\n";
    const std::string console = "[console]\r\nporta=9090\r\n";
    openWith(registro + console);
    EXPECT_EQ(edit("edRegistroDias")->text(), "30");
    EXPECT_EQ(child<QComboBox>("cbRegistroDriver")->currentIndex(), 0)
        << "any driver but QPSQL keeps the rows in Consultas.db alone";
    EXPECT_EQ(edit("edConsolePorta")->text(), "9090");

    page("tsRegistro");
    QTest::keyClick(check("ckRegistroAtivo"), Qt::Key_Space);
    EXPECT_FALSE(check("ckRegistroAtivo")->isChecked());
    type("edRegistroLoja", "Loja Centro");
    page("tsConsole");
    type("edConsolePermitidos", "10.0.0.5, ::1");
    page("tsBalanca");
    QTest::keyClick(check("ckBalancaAtivo"), Qt::Key_Space);
    type("edBalancaLayout", "2cccccxwwwwwd");
    // Enter on the tab saves, as the button does.
    QTest::keyClick(edit("edBalancaLayout"), Qt::Key_Return);

    EXPECT_EQ(folder.read("Configuracao.ini"),
              savedBase(std::to_string(port())) +
                  "[Registro]\r\n; kept 30 days\r\nDias = 30\r\nDriver=QMYSQL\r\nOutro=x\r\n"
                  "Ativo=0\r\nLoja=Loja Centro\r\n"
                  "[console]\r\nporta=9090\r\nPermitidos=10.0.0.5, ::1\r\n"
                  "[Balanca]\r\nAtivo=1\r\nLayout=2cccccxwwwwwd\r\n\r\n");
    EXPECT_FALSE(service->settings().RegistroAtivo) << "the refresh read the file again";
    EXPECT_TRUE(service->settings().BalancaAtivo);
    EXPECT_EQ(service->settings().RegistroLoja, "Loja Centro");

    // Switched back: the key keeps the box's value; a second save with no edit writes nothing.
    page("tsRegistro");
    QTest::keyClick(check("ckRegistroAtivo"), Qt::Key_Space);
    save();
    EXPECT_EQ(ini("Registro", "Ativo"), "1");
    const std::string saved = folder.read("Configuracao.ini");
    save();
    EXPECT_EQ(folder.read("Configuracao.ini"), saved);
}

// The chain's driver is chosen from the list with the keyboard, and its server's keys land
// in [Registro]. No server listens on the port: the sender finds none and the rows wait.
TEST_F(ServicePages, TheChainsServerIsChosenAndWritten) {
    openWith("");
    page("tsRegistro");
    auto* driver = child<QComboBox>("cbRegistroDriver");
    driver->setFocus();
    QTest::keyClick(driver, Qt::Key_Down);
    EXPECT_EQ(driver->currentIndex(), 1);
    type("edRegistroServidor", "127.0.0.1");
    const std::string port = FreePortText();
    type("edRegistroPorta", port.c_str());
    type("edRegistroBase", "rede");
    type("edRegistroUsuario", "loja7");
    save();
    EXPECT_EQ(ini("Registro", "Driver"), "QPSQL");
    EXPECT_EQ(ini("Registro", "Servidor"), "127.0.0.1");
    EXPECT_EQ(ini("Registro", "Porta"), port);
    EXPECT_EQ(ini("Registro", "Base"), "rede");
    EXPECT_EQ(ini("Registro", "Usuario"), "loja7");
    EXPECT_EQ(ini("Registro", "Senha"), "<none>") << "no password typed";
    EXPECT_EQ(service->settings().RegistroDriver, "QPSQL");
}

// "Testar" opens a connection to the chain's server as the boxes show it (the password
// typed, else the stored one) on a real PostgreSQL server, says it opened or why not, never
// with the password, and saves nothing.
TEST_F(ServicePages, TheChainsServerIsTestedWithTheValuesShown) {
    PostgresServer pg;
    ASSERT_EQ(chaindb::SetUp(pg), "");
    openWith(std::string("[Registro]\r\nSenha=") + chaindb::Password + "\r\n");
    page("tsRegistro");
    type("edRegistroServidor", "127.0.0.1");
    type("edRegistroPorta", std::to_string(pg.port()).c_str());
    type("edRegistroBase", "rede");
    type("edRegistroUsuario", chaindb::User);
    auto* run = child<QPushButton>("btRegistroTestar");
    const auto test = [&] {
        run->click();
        EXPECT_FALSE(run->isEnabled()) << "one test at a time";
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->isEnabled(); }, 30000));
        return child<QLabel>("lbRegistroResultado")->text();
    };
    EXPECT_EQ(test(), QString::fromUtf8("Conexão aberta: 127.0.0.1:%1/rede").arg(pg.port()))
        << "the stored password";
    type("edRegistroSenha", "errada-123");
    const QString refused = test();
    EXPECT_FALSE(refused.startsWith(QString::fromUtf8("Conexão aberta"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains("rede")) << refused.toStdString();
    EXPECT_FALSE(refused.contains("errada-123")) << refused.toStdString();
    EXPECT_EQ(folder.read("Configuracao.ini"), before) << "a test saves nothing";
}

// The chain's password and the console's token are never shown: their boxes stay empty and
// masked, no widget holds them, an untouched box keeps the stored one, a typed one replaces
// it; the file holding one is owner-only.
TEST_F(ServicePages, SecretsAreNeverShownAndOnlyATypedOneIsSaved) {
    openWith("[Registro]\r\nSenha=velha-senha\r\n[Console]\r\nToken=velho-token\r\n");
    for (const char* box : {"edRegistroSenha", "edConsoleToken"}) {
        EXPECT_EQ(edit(box)->text(), "") << box;
        EXPECT_EQ(edit(box)->echoMode(), QLineEdit::Password) << box;
        EXPECT_FALSE(edit(box)->placeholderText().isEmpty()) << box << " says one is stored";
    }
    EXPECT_FALSE(shown("velha-senha"));
    EXPECT_FALSE(shown("velho-token"));

    save();
    EXPECT_EQ(ini("Registro", "Senha"), "velha-senha");
    EXPECT_EQ(ini("Console", "Token"), "velho-token");
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write)
        << "a file with a secret is the owner's only";

    page("tsConsole");
    type("edConsoleToken", "novo-token");
    save();
    EXPECT_EQ(ini("Console", "Token"), "novo-token");
    EXPECT_EQ(ini("Registro", "Senha"), "velha-senha");
    EXPECT_EQ(edit("edConsoleToken")->text(), "") << "not shown back after the save";
    EXPECT_FALSE(shown("novo-token"));
    EXPECT_EQ(service->settings().ConsoleToken, "novo-token");
}

// A file readable by all becomes the owner's only once a secret is typed into it.
TEST_F(ServicePages, ATypedPasswordMakesTheFileOwnerOnly) {
    openWith("");
    page("tsRegistro");
    type("edRegistroSenha", "s3gr3do");
    save();
    EXPECT_EQ(ini("Registro", "Senha"), "s3gr3do");
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(shown("s3gr3do"));
}

struct ValueCase {
    const char* name;
    const char* page;
    const char* box;
    const char* typed;
    // Empty: the value serves and is saved; else a text of the refusal.
    const char* refusal;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceValues : public ServicePages, public ::testing::WithParamInterface<ValueCase> {};

// A value the service would refuse is refused by the Save with a warning that names its box
// and the rule; its page comes to the front with the box in focus, and nothing is saved, not
// even another box changed before. The values at the edge of each rule are saved.
TEST_P(ServiceValues, AreRefusedWhenTheServiceWouldRefuseThem) {
    const ValueCase& c = GetParam();
    openWith("");
    type("edMoeda", "US$");
    page(c.page);
    type(c.box, c.typed);
    page("tsGeral");
    auto box = ModalAnswer::press(QMessageBox::Ok);
    save();
    if (*c.refusal == '\0') {
        EXPECT_EQ(box.count(), 0) << box.text().toStdString();
        EXPECT_EQ(ini("Mensagem", "Moeda"), "US$");
        EXPECT_EQ(edit(c.box)->text(), QString::fromUtf8(c.typed)) << "saved as typed";
        return;
    }
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.icon(), QMessageBox::Warning);
    EXPECT_EQ(box.title(), "Aviso");
    EXPECT_TRUE(box.text().contains(QString::fromUtf8(c.refusal))) << box.text().toStdString();
    EXPECT_EQ(folder.read("Configuracao.ini"), before) << "nothing saved";
    EXPECT_EQ(column()->currentWidget(), child<QWidget>(c.page));
    // The window's focus, which comes back with the window once the message is closed
    // (the offscreen platform activates no window by itself after a modal one).
    EXPECT_EQ(window->Configuracao()->focusWidget(), edit(c.box));
    EXPECT_EQ(edit(c.box)->text(), QString::fromUtf8(c.typed)) << "the value stays to mend";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceValues,
    ::testing::Values(
        ValueCase{"TerminalPortZero", "tsGeral", "edPorta", "0", "1 a 65535"},
        ValueCase{"TerminalPortTooHigh", "tsGeral", "edPorta", "70000", "Porta"},
        ValueCase{"TerminalPortHighest", "tsGeral", "edPorta", "65535", ""},
        ValueCase{"DaysZero", "tsRegistro", "edRegistroDias", "0", "Dias guardados"},
        ValueCase{"DaysNegative", "tsRegistro", "edRegistroDias", "-5", "maior que zero"},
        ValueCase{"DaysNotANumber", "tsRegistro", "edRegistroDias", "x", "maior que zero"},
        ValueCase{"DaysOne", "tsRegistro", "edRegistroDias", "1", ""},
        ValueCase{"ChainPortTooHigh", "tsRegistro", "edRegistroPorta", "65536", "5432"},
        ValueCase{"ChainPortNotANumber", "tsRegistro", "edRegistroPorta", "54a", "1 a 65535"},
        ValueCase{"ChainPortZeroIsTheDefault", "tsRegistro", "edRegistroPorta", "0", ""},
        ValueCase{"ConsolePortZero", "tsConsole", "edConsolePorta", "0", "1 a 65535"},
        ValueCase{"ConsolePortTooHigh", "tsConsole", "edConsolePorta", "99999", "Porta"},
        ValueCase{"ConsolePortHighest", "tsConsole", "edConsolePorta", "65535", ""},
        ValueCase{"AllowedNotAnAddress", "tsConsole", "edConsolePermitidos", "10.0.0.5, caixa1",
                  "caixa1"},
        ValueCase{"AllowedBadAddress", "tsConsole", "edConsolePermitidos", "10.0.0.256",
                  "10.0.0.256"},
        ValueCase{"AllowedNoneAndIPv6", "tsConsole", "edConsolePermitidos", "::1", ""},
        ValueCase{"AllowedEmpty", "tsConsole", "edConsolePermitidos", "", ""},
        ValueCase{"PrefixWithALetter", "tsBalanca", "edBalancaPrefixos", "2a", "20,21"},
        ValueCase{"PrefixEmptyBetweenCommas", "tsBalanca", "edBalancaPrefixos", "20,,21",
                  "Prefixos"},
        ValueCase{"PrefixesTwo", "tsBalanca", "edBalancaPrefixos", "20, 21", ""},
        ValueCase{"LayoutTooShort", "tsBalanca", "edBalancaLayout", "2CCCCCXPPPPD", "13 letras"},
        ValueCase{"LayoutNoCheckDigit", "tsBalanca", "edBalancaLayout", "2CCCCCXPPPPPP", "Layout"},
        ValueCase{"LayoutNoItemCode", "tsBalanca", "edBalancaLayout", "2XXXXXXPPPPPD", "13 letras"},
        ValueCase{"LayoutNeitherPriceNorWeight", "tsBalanca", "edBalancaLayout", "2CCCCCXXXXXXD",
                  "13 letras"},
        ValueCase{"LayoutUnknownLetter", "tsBalanca", "edBalancaLayout", "2CCCCCXQQQQQD",
                  "13 letras"},
        ValueCase{"LayoutWeight", "tsBalanca", "edBalancaLayout", "2CCCCCXWWWWWD", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal speaks the language in force, as the pages' captions do.
TEST_F(ServicePages, ARefusalSpeaksTheLanguageInForce) {
    openWith("");
    window->Configuracao()->close();
    window->LanguageSwitch(10);
    window->tbConfiguracaoClick();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->Configuracao()));
    EXPECT_EQ(column()->tabText(1), "Query log");
    EXPECT_EQ(child<QComboBox>("cbRegistroDriver")->itemText(1), "The chain's PostgreSQL (QPSQL)");
    page("tsRegistro");
    type("edRegistroDias", "0");
    before = folder.read("Configuracao.ini");
    auto box = ModalAnswer::press(QMessageBox::Ok);
    save();
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.title(), "Warning");
    EXPECT_EQ(box.text(), "Days kept\n\nThe days are a whole number above zero.");
    EXPECT_EQ(folder.read("Configuracao.ini"), before);
}

// An empty box of a key whose empty value is its default takes the default on Save, and
// shows it.
TEST_F(ServicePages, AnEmptiedBoxTakesItsDefault) {
    openWith("[Registro]\r\nDias=30\r\n[Console]\r\nPorta=9090\r\n");
    page("tsRegistro");
    type("edRegistroDias", "");
    page("tsConsole");
    type("edConsolePorta", "");
    save();
    EXPECT_EQ(ini("Registro", "Dias"), "90");
    EXPECT_EQ(ini("Console", "Porta"), "8081");
    EXPECT_EQ(edit("edRegistroDias")->text(), "90");
    EXPECT_EQ(edit("edConsolePorta")->text(), "8081");
}

} // namespace
