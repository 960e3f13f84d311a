/*
 * Picks rows in the main window's language list and checks what each change leaves behind: the
 * answer screen files in "Telas", the stored code, the service's settings and messages, the log
 * and the window itself. The fixture starts in Portuguese, and the table of cases goes from there
 * to English or Spanish, with the screen files present or removed. The remaining tests pick the
 * language already in force, switch twice in a row, and switch while one screen file cannot be
 * written.
 */
#include "gui/PrincipalWindow.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"
#include "support/ModalAnswer.h"

#include <QDir>
#include <QToolButton>
#include <filesystem>
#include <ostream>

namespace {

// The main window in Portuguese with the servers on, shown, and the answer screens that
// its start wrote into "Telas"; the configuration window's flag cleared so that a switch
// must set it again.
class LanguageList : public PrincipalWindow {
protected:
    void SetUp() override {
        PrincipalWindow::SetUp();
        writeIni("Linguagem=9");
        create();
        window->show();
        service->TakeConfigLanguagePending();
        // A marker line: a test that still finds it alone knows that no notice was logged, and one
        // that finds just the notice knows that the switch replaced the text.
        service->AppendLog("before");
    }

    // Sorted by name, so that the comparisons don't depend on the order in which the folder lists
    // its files.
    QStringList screenFiles() const {
        QStringList names =
            QDir(QString::fromStdString(folder.file("Telas"))).entryList({"*.cfg"}, QDir::Files);
        names.sort();
        return names;
    }
    // Read from the file, not from the window, so a code that was applied but not stored shows up;
    // a missing key gives -1, which matches no case.
    int storedLanguage() const {
        return ReadProfileInteger(folder.file("Configuracao.ini"), "Programa", "Linguagem", -1);
    }
    void select(int row) { window->lvLinguagem->setCurrentRow(row); }
};

struct SwitchCase {
    const char* name;
    int row;
    int code;
    bool screensPresent;
    QStringList screensAfter;
    const char* found; // FoundScreenFile afterwards
    const char* notice;
    const char* exitHint;
};

// GoogleTest finds this through the namespace of SwitchCase and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class Switch : public LanguageList, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switch, MovesTheScreensStoresTheCodeAndAsksForARestart) {
    const SwitchCase& c = GetParam();
    ASSERT_EQ(screenFiles(), (QStringList{"Localizado.cfg", "Nao_Localizado.cfg"}));
    // With both files gone there is nothing to rename, and the cases then expect FoundScreenFile
    // to stay "Localizado.cfg" although the language changes.
    if (!c.screensPresent) {
        std::filesystem::remove(folder.file("Telas/Localizado.cfg"));
        std::filesystem::remove(folder.file("Telas/Nao_Localizado.cfg"));
    }
    // Hidden first, so that the visibility checks at the end show that the switch itself brings
    // the window back.
    window->HideWindow();

    select(c.row);

    EXPECT_EQ(screenFiles(), c.screensAfter);
    EXPECT_EQ(service->settings().FoundScreenFile, c.found);
    EXPECT_EQ(storedLanguage(), c.code);
    // A single-key write: the other keys stay.
    const ProfileFile ini(folder.file("Configuracao.ini"));
    EXPECT_EQ(ini.readInteger("Programa", "Porta", -1), port());
    EXPECT_EQ(ini.readInteger("Sistema_Pesquisa", "Tipo", -1), 2);
    EXPECT_EQ(window->LanguageCode(), c.code);
    EXPECT_EQ(service->settings().Linguagem, c.code);
    EXPECT_TRUE(service->configLanguagePending());
    EXPECT_EQ(log(), QStringList{QString::fromUtf8(c.notice)}) << "the notice is the only text";
    // The message table holds Windows-1252 bytes, so the UTF-8 notice is converted before the two
    // are compared.
    EXPECT_EQ(service->messages().MessageBoxText[18],
              win1252::fromUnicode(QString::fromUtf8(c.notice)));
    EXPECT_EQ(window->tbSair->toolTip(), QString::fromUtf8(c.exitHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(service->server().isListening()) << "a switch starts and stops nothing";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Switch,
    ::testing::Values(
        SwitchCase{"EnglishWithScreens", 1, 10, true, {"Found.cfg", "Not_Found.cfg"},
                   "Found.cfg", "Restart Application", "Finish"},
        SwitchCase{"SpanishWithScreens", 2, 11, true, {"No_Ubicado.cfg", "Ubicado.cfg"},
                   "Ubicado.cfg", "Reiniciar la aplicación", "Finalizar aplicación"},
        SwitchCase{"EnglishWithoutScreens", 1, 10, false, {},
                   "Localizado.cfg", "Restart Application", "Finish"},
        SwitchCase{"SpanishWithoutScreens", 2, 11, false, {},
                   "Localizado.cfg", "Reiniciar la aplicación", "Finalizar aplicación"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(LanguageList, TheEntryOfTheLanguageInForceChangesNothing) {
    const std::string ini = folder.read("Configuracao.ini");
    select(0);
    EXPECT_EQ(log(), QStringList{"before"}) << "no notice";
    EXPECT_EQ(folder.read("Configuracao.ini"), ini);
    EXPECT_FALSE(service->configLanguagePending());
    EXPECT_EQ(screenFiles(), (QStringList{"Localizado.cfg", "Nao_Localizado.cfg"}));
}

// Going from row 1 to row 2 touches both entries. If the one being left counted as a pick, the
// code would end at 10 and the files under their English names.
TEST_F(LanguageList, AnEntryLosingTheSelectionDoesNotSwitchBack) {
    select(1);
    ASSERT_EQ(window->LanguageCode(), 10);
    select(2); // English loses the selection while it is the language in force
    EXPECT_EQ(window->LanguageCode(), 11);
    EXPECT_EQ(storedLanguage(), 11);
    EXPECT_EQ(screenFiles(), (QStringList{"No_Ubicado.cfg", "Ubicado.cfg"}));
    EXPECT_EQ(service->messages().ObjectText[6], "Configure el sistema!");
    // The tray menu follows the language applied last.
    EXPECT_EQ(window->miSair->text(), "Salir");
}

TEST_F(LanguageList, AFailedScreenWriteStillSwitchesTheLanguage) {
    // A folder where the found screen should be read makes its write fail.
    std::filesystem::remove(folder.file("Telas/Localizado.cfg"));
    std::filesystem::create_directory(folder.file("Telas/Localizado.cfg"));
    std::filesystem::remove(folder.file("Telas/Nao_Localizado.cfg"));
    select(1);
    EXPECT_EQ(window->LanguageCode(), 10);
    EXPECT_EQ(storedLanguage(), 10);
    EXPECT_EQ(log(), QStringList{"Restart Application"});
}

} // namespace
