/*
 * Runs the program's start-up window from an empty or prepared folder up to the main window. The
 * language is settled while the splash is built: with no usable stored code a modal setup dialog
 * opens inside makeSplash, so its answer has to be armed before that call. Later, either a click
 * on the link or the timer opens the main window, and whichever comes second must find it already
 * there. The fixtures share one temporary folder, one service and one splash per test.
 */
#include "gui/TfmSplash.h"
#include "gui/SplashTexts.h"
#include "gui/TfmPrincipal.h"
#include "gui/TfmSetup.h"
#include "platform/ProfileFile.h"
#include "platform/Win1252.h"
#include "support/FreePort.h"
#include "support/ModalAnswer.h"
#include "support/TempFolder.h"
#include "terminal/TerminalService.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Chooses an item of the setup dialog (-1: none) and presses OK.
ModalAnswer chooseLanguage(int item) {
    // ASSERT_NE needs a function that returns void, as this lambda does; a failed check leaves the
    // lambda before the null pointer is used.
    return ModalAnswer([item](QWidget& dialog) {
        auto* setup = qobject_cast<TfmSetup*>(&dialog);
        ASSERT_NE(setup, nullptr) << "the modal dialog is not the language setup";
        setup->comboBox()->setCurrentIndex(item);
        setup->okButton()->click();
    });
}

// Hidden windows are counted too, so a second main window is noticed even if it was never shown.
int mainWindows() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        count += qobject_cast<TfmPrincipal*>(window) != nullptr ? 1 : 0;
    }
    return count;
}

// The notice window's texts as it shows them.
QString shownNotice(int code) {
    // The notice is held as Windows-1252 with CR LF, while QPlainTextEdit::toPlainText() returns
    // line breaks as LF; both differences are removed before comparing.
    return win1252::toUnicode(SplashTextsFor(code)->notice).replace("\r\n", "\n");
}

class Splash : public ::testing::Test {
protected:
    void makeSplash() {
        service = std::make_unique<TerminalService>(folder.path());
        splash = std::make_unique<TfmSplash>(*service);
    }
    int storedLanguage() const {
        // -1 stands for a missing key, since it is none of the language codes.
        return ReadProfileInteger(folder.file("Configuracao.ini"), "Programa", "Linguagem", -1);
    }

    // Members are destroyed in reverse order: the splash, then the service it was given by
    // reference, then the folder whose path the service received.
    TempFolder folder;
    std::unique_ptr<TerminalService> service;
    std::unique_ptr<TfmSplash> splash;
};

// The language files exist before the first start asks for a language: a technician who
// cancels or kills that first start still finds the three files to edit.
TEST_F(Splash, FirstStartWritesTheLanguageFilesBeforeItAsks) {
    // Filled while the dialog is open; a check after makeSplash could not tell whether the files
    // came before or after the question.
    std::vector<std::string> presentWhenAsked;
    ModalAnswer setup([this, &presentWhenAsked](QWidget& dialog) {
        for (const char* file : {"Portugues.ini", "English.ini", "Espanol.ini"}) {
            if (std::filesystem::is_regular_file(folder.file(std::string("Language/") + file))) {
                presentWhenAsked.push_back(file);
            }
        }
        static_cast<TfmSetup&>(dialog).okButton()->click();
    });
    makeSplash();
    // Without a dialog the list would stay empty, so the test stops here with the real cause.
    ASSERT_EQ(setup.count(), 1);
    EXPECT_EQ(presentWhenAsked,
              (std::vector<std::string>{"Portugues.ini", "English.ini", "Espanol.ini"}));
}

struct FirstStartCase {
    const char* name;
    int item;
    int code;
    const char* heading;
    const char* link;
    const char* unconfigured; // Object.Text entry 6 of the language
};

void PrintTo(const FirstStartCase& c, std::ostream* os) {
    *os << c.name;
}

// Splash already brings in ::testing::Test, so WithParamInterface adds the parameter without a
// second Test base.
class FirstStart : public Splash, public ::testing::WithParamInterface<FirstStartCase> {};

TEST_P(FirstStart, WritesTheLanguagesAsksOnceStoresTheChoiceAndShowsTheNotice) {
    const FirstStartCase& c = GetParam();
    auto setup = chooseLanguage(c.item);
    makeSplash();
    EXPECT_EQ(setup.count(), 1);
    EXPECT_EQ(setup.title(), "Setup");
    for (const char* file : {"Portugues.ini", "English.ini", "Espanol.ini"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("Language/") + file)) << file;
    }
    EXPECT_EQ(storedLanguage(), c.code);
    EXPECT_EQ(folder.read("Configuracao.ini"),
              "[Programa]\r\nLinguagem=" + std::to_string(c.code) + "\r\n")
        << "only the language is written";
    EXPECT_EQ(splash->LanguageCode(), c.code);
    EXPECT_EQ(splash->Label2->text(), QString::fromUtf8(c.heading));
    EXPECT_EQ(splash->lbIniciaPrograma->text(), QString::fromUtf8(c.link));
    EXPECT_EQ(splash->Memo1->toPlainText(), shownNotice(c.code));
    // The service must have loaded the chosen language as well, not just the splash.
    EXPECT_EQ(service->messages().ObjectText[6], c.unconfigured);
    EXPECT_TRUE(splash->Timer1.isActive());
    EXPECT_EQ(splash->Timer1.interval(), 15000);
    EXPECT_EQ(mainWindows(), 0) << "the main window waits for the notice";
}

// NothingChosen expects the same as Portuguese: item -1 gives code 9, and that 9 is stored like a
// deliberate choice.
INSTANTIATE_TEST_SUITE_P(
    Choices, FirstStart,
    ::testing::Values(
        FirstStartCase{"Portuguese", 0, 9, "Atenção", "Iniciar Programa", "Configure o Sistema!"},
        FirstStartCase{"English", 1, 10, "Warning", "Start", "Unconfigured system"},
        FirstStartCase{"Spanish", 2, 11, "Atención", "Iniciar", "Configure el sistema!"},
        FirstStartCase{"NothingChosen", -1, 9, "Atenção", "Iniciar Programa",
                       "Configure o Sistema!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Splash, AStoredEnglishShowsTheEnglishNoticeWithoutAsking) {
    // Kept in a variable so that the check below can show that a start with a valid code leaves
    // the file byte for byte alone.
    const std::string ini = "[Programa]\r\nLinguagem=10\r\nPorta=" + FreePortText() + "\r\n";
    folder.write("Configuracao.ini", ini);
    auto setup = chooseLanguage(0); // would answer a dialog if one were shown
    makeSplash();
    EXPECT_EQ(setup.count(), 0);
    EXPECT_EQ(splash->Label2->text(), "Warning");
    EXPECT_EQ(splash->lbIniciaPrograma->text(), "Start");
    EXPECT_EQ(splash->Memo1->toPlainText(), shownNotice(10));
    EXPECT_TRUE(splash->Memo1->toPlainText().contains("\n\n")) << "two paragraphs";
    EXPECT_EQ(folder.read("Configuracao.ini"), ini);
    EXPECT_EQ(splash->windowTitle(), "Plinvard - Ombrena Tecnologia Ltda");
}

TEST_F(Splash, AnInvalidStoredCodeIsAskedAgainAndReplacedWithTheOtherKeysKept) {
    const int port = FreePort();
    // 12 lies just past the codes 9 to 11. Item 2 replaces it with 11, while Porta must come back
    // unchanged.
    folder.write("Configuracao.ini",
                 "[Programa]\r\nLinguagem=12\r\nPorta=" + std::to_string(port) + "\r\n");
    auto setup = chooseLanguage(2);
    makeSplash();
    EXPECT_EQ(setup.count(), 1);
    EXPECT_EQ(storedLanguage(), 11);
    EXPECT_EQ(ReadProfileInteger(folder.file("Configuracao.ini"), "Programa", "Porta", -1), port);
    EXPECT_EQ(splash->Label2->text(), QString::fromUtf8("Atención"));
}

// A splash over a configured folder (servers on a free port), shown as the program shows it.
class ShownSplash : public Splash {
protected:
    void SetUp() override {
        // The stored 9 keeps the setup dialog from opening; no answer is armed here, so a modal
        // dialog would wait for input.
        folder.write("Configuracao.ini", "[Programa]\r\nLinguagem=9\r\nPorta=" + FreePortText() +
                                             "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
        makeSplash();
        splash->show();
    }
};

TEST_F(ShownSplash, AClickOnTheLinkCreatesTheMainWindowOnceAndTheTimerAddsNone) {
    ASSERT_EQ(splash->principal(), nullptr);
    QTest::mouseClick(splash->lbIniciaPrograma, Qt::LeftButton);
    ASSERT_NE(splash->principal(), nullptr);
    EXPECT_EQ(mainWindows(), 1);
    EXPECT_TRUE(splash->principal()->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1.isActive()) << "the click stops the timer before it can fire";
    EXPECT_TRUE(service->server().isListening()) << "the service starts with the window";

    TfmPrincipal* first = splash->principal();
    // Plays a timeout that arrives after the click: the handler must keep the window it finds, the
    // same object as before.
    splash->Timer1Timer();
    EXPECT_EQ(mainWindows(), 1);
    EXPECT_EQ(splash->principal(), first);
}

TEST_F(ShownSplash, TheTimerShowsTheMainWindowAndALaterClickAddsNone) {
    EXPECT_FALSE(service->server().isListening()) << "no terminal is served yet";
    // Called directly, so the test need not wait for the 15000 ms interval.
    splash->Timer1Timer();
    ASSERT_NE(splash->principal(), nullptr);
    EXPECT_TRUE(splash->principal()->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Timer1.isActive());
    splash->lbIniciaProgramaClick();
    EXPECT_EQ(mainWindows(), 1);
}

} // namespace
