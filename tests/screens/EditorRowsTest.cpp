/*
 * Checks the row logic of the editor, which works on plain values without files or drawing:
 * stepping a number box up and down, turning font dialog flags into a style number, resetting
 * rows, and converting between rows and the MSG field string. Parsing and building that string are
 * also run one after the other, to show that they agree.
 */
#include "screens/EditorRows.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace screens::editor;

struct StepCase {
    const char* name;
    const char* text;
    UpDownLimits limits;
    int direction;
    int position; // after the press
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class UpDownStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(UpDownStep, StepsWithinTheLimitsWithoutWrapping) {
    const StepCase& c = GetParam();
    // The text is first turned into a number within the limits, then stepped and limited again.
    // 500 comes down to the Y maximum of 60 and then to 59; 99 in the size box goes to 101 and is
    // cut to 100.
    EXPECT_EQ(StepUpDown(c.text, c.limits, c.direction), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpDownStep,
    ::testing::Values(StepCase{"XUp", "10", XLimits, 1, 11},
                      StepCase{"XStopsAt130", "130", XLimits, 1, 130},
                      StepCase{"XStopsAt1", "1", XLimits, -1, 1},
                      StepCase{"LettersCountAsTheMinimum", "abc", XLimits, 1, 2},
                      StepCase{"YAboveItsMaximumComesDownFromIt", "500", YLimits, -1, 59},
                      StepCase{"SizeStepsByTwo", "10", SizeLimits, 1, 12},
                      StepCase{"EmptySizeStartsAtSix", "", SizeLimits, 1, 8},
                      StepCase{"SizeStopsAt100", "99", SizeLimits, 1, 100},
                      StepCase{"SizeStopsAt6", "6", SizeLimits, -1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorRows, FontDialogStyleIsOnlyAnExactSetOfBoldAndItalic) {
    // Bold counts 1 and italic 2, which gives 0 to 3. The last two flags, underline and strikeout,
    // have no number of their own, so setting either gives 0 even with bold.
    EXPECT_EQ(StyleItemOf(false, false, false, false), 0);
    EXPECT_EQ(StyleItemOf(true, false, false, false), 1);
    EXPECT_EQ(StyleItemOf(false, true, false, false), 2);
    EXPECT_EQ(StyleItemOf(true, true, false, false), 3);
    EXPECT_EQ(StyleItemOf(true, false, true, false), 0) << "bold and underlined";
    EXPECT_EQ(StyleItemOf(true, true, false, true), 0) << "bold, italic and struck out";
}

TEST(EditorRows, ResetFillsOrEmptiesEveryRow) {
    EditorRows rows;
    // One row is filled beforehand so that the reset has something to overwrite.
    rows[4] = {"text", "9", "9", "9", "Courier", 3};
    ResetRows(rows, true);
    for (const EditorRow& row : rows) {
        EXPECT_EQ(row, (EditorRow{"", "1", "1", "10", "Arial", 0}));
    }
    ResetRows(rows, false);
    for (const EditorRow& row : rows) {
        EXPECT_EQ(row, (EditorRow{"", "", "", "", "", -1}));
    }
}

TEST(EditorRows, FieldsGoToTheirRowsAsTheRendererParsesThem) {
    EditorRows rows;
    rows[2].Text = "kept";
    rows[5].Text = "replaced";
    // A field ends at "];", so the single bracket in A]B belongs to the text. The leading x is
    // skipped, fields may come in any order, and 15 and 99 name no row and are dropped.
    FieldsToRows("x[01,ABC];[00,A]B];[05,];[15,Z];[99,Q];[03,open", rows);
    EXPECT_EQ(rows[0].Text, "A]B");
    EXPECT_EQ(rows[1].Text, "ABC");
    EXPECT_EQ(rows[2].Text, "kept") << "no field names row 2";
    EXPECT_EQ(rows[3].Text, "") << "a field without its closing is no field";
    EXPECT_EQ(rows[5].Text, "") << "an empty field empties its row";
    for (int n = 6; n < RowCount; ++n) {
        EXPECT_EQ(rows[static_cast<std::size_t>(n)].Text, "") << "row " << n;
    }
}

TEST(EditorRows, RowsWithTextMakeTheFieldsStringInRowOrder) {
    EditorRows rows;
    EXPECT_EQ(RowsToFields(rows), "");
    // Row 3 is filled before row 0 to show that the output follows the row number, not the order
    // of assignment.
    rows[3].Text = "Pre\xe7o";
    rows[0].Text = "NOT";
    EXPECT_EQ(RowsToFields(rows), "[00,NOT];[03,Pre\xe7o];");
    EditorRows back;
    FieldsToRows(RowsToFields(rows), back);
    EXPECT_EQ(back[0].Text, "NOT");
    EXPECT_EQ(back[3].Text, "Pre\xe7o");
}

} // namespace
