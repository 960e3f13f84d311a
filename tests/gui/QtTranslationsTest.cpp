/*
 * Loads Qt's own translations for four language codes in turn within one process and reads a
 * message box's Yes caption after each; code 0 gives Portuguese, as 9 does.
 */
#include "gui/QtTranslations.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString YesText() {
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    // The shortcut mark goes, so "&Yes" compares as "Yes".
    return box.button(QMessageBox::Yes)->text().remove('&');
}

// Qt's standard buttons speak the language in force, and follow a switch.
TEST(QtTranslations, StandardButtonsFollowTheLanguage) {
    struct Case {
        int code;
        const char* yes;
    };
    for (const Case c : {Case{9, "Sim"}, Case{11, "Sí"}, Case{10, "Yes"}, Case{0, "Sim"}}) {
        EXPECT_TRUE(gui::UseQtTranslations(c.code)) << c.code;
        EXPECT_EQ(YesText(), QString::fromUtf8(c.yes)) << c.code;
    }
    gui::UseQtTranslations(10);
}

} // namespace
