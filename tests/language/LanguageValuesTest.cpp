/*
 * Pins down the small text functions that turn a value from a language file into what a window
 * shows: splitting a list, restoring line breaks, filling in a number and choosing a file filter.
 * Odd input still gives a defined result: a list that is too short gives empty items, an absent
 * placeholder leaves the text alone, and an unknown code gives Portuguese.
 */
#include "language/LanguageValues.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using Items = std::vector<std::string>;

struct ListCase {
    const char* name;
    const char* list;
    int count;
    Items expected;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ListItemsTest : public ::testing::TestWithParam<ListCase> {};

// The result has count entries whatever the list holds, so comparing whole vectors checks its
// length too.
TEST_P(ListItemsTest, GivesOneTextPerItem) {
    const ListCase& c = GetParam();
    EXPECT_EQ(language::ListItems(c.list, c.count), c.expected);
}

// An element counts only when a semicolon ends it: "Texto;Rede" with count 3 gives "Texto" and two
// empty items, since Rede is never closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListItemsTest,
    ::testing::Values(
        ListCase{"OneElementOverFourPanels", "Socket;", 4, {"Socket", "", "", ""}},
        ListCase{"EmptySecondElementGivesTheSame", "Socket;;", 4, {"Socket", "", "", ""}},
        ListCase{"SeparatorItemKeepsItsDash",
                 "Visualizar;Desconectar;Atualizar Valores;-;Sair;",
                 5,
                 {"Visualizar", "Desconectar", "Atualizar Valores", "-", "Sair"}},
        ListCase{"BlanksBelongToTheItems",
                 "View;Disconnect;Update;-; Exit;",
                 5,
                 {"View", "Disconnect", "Update", "-", " Exit"}},
        ListCase{"ElementsBeyondTheCountIgnored",
                 "Texto;Rede;HTML;Extra;",
                 3,
                 {"Texto", "Rede", "HTML"}},
        ListCase{"FewerElementsEmptyTheRest", "Texto;", 3, {"Texto", "", ""}},
        ListCase{"LastElementWithoutSemicolonIsLost", "Texto;Rede", 3, {"Texto", "", ""}},
        ListCase{"NoSemicolonAtAllEmptiesEveryItem", "Socket", 2, {"", ""}},
        ListCase{"EmptyListEmptiesEveryItem", "", 2, {"", ""}},
        ListCase{"NoItemsNoTexts", "a;b;", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceLineBreaks, FirstOnlyKeepsLaterMarkersAsSixCharacters) {
    EXPECT_EQ(language::ReplaceLineBreaks("a#13#10b#13#10c", true), "a\r\nb#13#10c");
    EXPECT_EQ(language::ReplaceLineBreaks("a#13#10b#13#10c", false), "a\r\nb\r\nc");
    // Adjacent markers are each replaced, 12 characters becoming 4; a marker cut short, as in
    // #13#1, stays as text.
    EXPECT_EQ(language::ReplaceLineBreaks("#13#10#13#10", false), "\r\n\r\n");
    EXPECT_EQ(language::ReplaceLineBreaks("#13#1", false), "#13#1");
}

TEST(FillPlaceholder, ReplacesOnlyTheFirstAndNeverFormats) {
    EXPECT_EQ(language::FillPlaceholder("Porta Socket %d em uso.", "%d", "1001"),
              "Porta Socket 1001 em uso.");
    EXPECT_EQ(language::FillPlaceholder("%d and %d", "%d", "7"), "7 and %d");
    // Used as a printf format, this text would make %s read the number as a pointer and %n write
    // to memory; here both stay plain characters.
    EXPECT_EQ(language::FillPlaceholder("%s %d %n", "%d", "5"), "%s 5 %n");
    EXPECT_EQ(language::FillPlaceholder("no number", "%d", "5"), "no number");
}

struct FilterCase {
    const char* name;
    int code;
    const char* expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class FileDialogFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileDialogFilterTest, IsFixedPerCode) {
    EXPECT_EQ(language::FileDialogFilter(GetParam().code), GetParam().expected);
}

// Codes 0 and 12 fall outside 9 to 11 and get the Portuguese label; the patterns after the bar are
// the same in all rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialogFilterTest,
    ::testing::Values(FilterCase{"Portuguese", 9, "Arquivo Texto|*.txt;*.csv;*.dat"},
                      FilterCase{"English", 10, "Text File|*.txt;*.csv;*.dat"},
                      FilterCase{"Spanish", 11, "Archivo Texto|*.txt;*.csv;*.dat"},
                      FilterCase{"ZeroIsPortuguese", 0, "Arquivo Texto|*.txt;*.csv;*.dat"},
                      FilterCase{"TwelveIsPortuguese", 12, "Arquivo Texto|*.txt;*.csv;*.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
