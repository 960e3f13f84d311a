/*
 * Drives the language setup dialog through its own widgets: choose an item, click OK, then read
 * the code, the visibility and the dialog result. The code stays 0 until OK is pressed, so 0 means
 * the question is still open. A second test checks the texts and that the dialog stays up when the
 * user tries to leave without answering.
 */
#include "gui/TfmSetup.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct ChoiceCase {
    const char* name;
    int item; // -1: nothing chosen
    int code;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class SetupChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SetupChoice, OkGivesTheLanguageCode) {
    TfmSetup dialog;
    EXPECT_EQ(dialog.comboBox()->currentIndex(), -1) << "no item is chosen at first";
    dialog.show();
    dialog.comboBox()->setCurrentIndex(GetParam().item);
    EXPECT_EQ(dialog.LanguageCode(), 0) << "0 until OK is pressed";
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.LanguageCode(), GetParam().code);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The code is item + 9, so item 2 gives 11; with no choice (-1), OK still works and gives 9, as
// Portuguese does.
INSTANTIATE_TEST_SUITE_P(Cases, SetupChoice,
                         ::testing::Values(ChoiceCase{"NothingChosen", -1, 9},
                                           ChoiceCase{"Portuguese", 0, 9},
                                           ChoiceCase{"English", 1, 10},
                                           ChoiceCase{"Spanish", 2, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TfmSetup, ShowsItsTextsAndCannotBeClosedWithoutAnAnswer) {
    TfmSetup dialog;
    EXPECT_EQ(dialog.windowTitle(), "Setup");
    const QStringList items{dialog.comboBox()->itemText(0), dialog.comboBox()->itemText(1),
                            dialog.comboBox()->itemText(2)};
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("Português"), "English",
                                  QString::fromUtf8("Español")}));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    dialog.show();
    // By default a QDialog goes away on Escape, through reject(), and on close(); here both must
    // leave it visible with the code at 0.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.LanguageCode(), 0);
}

} // namespace
