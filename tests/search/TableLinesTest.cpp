/*
 * Checks a table as a set of lines reached by index, built either from bytes in hand or by loading
 * a path, and then the splitting of a line into fields and the choice of its suffix. Load answers
 * with an optional, which is empty for a missing file or something that is not a table. The split
 * cases need no file; the load tests write theirs into a temporary folder and expect the same line
 * rules.
 */
#include "search/TableLines.h"

#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Reads through size and operator[] and copies each line, so the result outlives the temporary
// TableLines that the split test passes in.
std::vector<std::string> LinesOf(const search::TableLines& lines) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        out.emplace_back(lines[n]);
    }
    return out;
}

struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Makes GoogleTest name the case in a failure rather than dump its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class TableLinesSplit : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TableLinesSplit, EndsLinesAtCrLfBareLfAndBareCr) {
    EXPECT_EQ(LinesOf(search::TableLines(GetParam().bytes)), GetParam().lines);
}

// Traced for "a\r\n\r\n\nb": the first CR LF ends "a", the second and the bare LF each end an
// empty line, and "b" is kept without an end. Empty input has no line at all, while a lone "\r\n"
// has one empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLinesSplit,
    ::testing::Values(LinesCase{"Empty", "", {}},
                      LinesCase{"CrLf", "1;A;2\r\n3;B;4\r\n", {"1;A;2", "3;B;4"}},
                      LinesCase{"NoFinalLineEnd", "1;A;2\r\n3;B;4", {"1;A;2", "3;B;4"}},
                      LinesCase{"BareLf", "1;A\n2;B\n", {"1;A", "2;B"}},
                      LinesCase{"BareCr", "1;A\r2;B\r", {"1;A", "2;B"}},
                      LinesCase{"MixedEnds", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                      LinesCase{"EmptyLinesKept", "a\r\n\r\n\nb", {"a", "", "", "b"}},
                      LinesCase{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      LinesCase{"OnlyALineEnd", "\r\n", {""}},
                      LinesCase{"HighBytesKept",
                                "1;A\xC7\xDA"
                                "CAR;5\r\n",
                                {"1;A\xC7\xDA"
                                 "CAR;5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The viewer loads only a regular file within its limits, and never waits on one.
TEST(TableLinesLoad, RefusesWhatIsNoTableAtOnce) {
    TempFolder folder;
    for (Hostile kind : {Hostile::Fifo, Hostile::DevZero, Hostile::SymlinkLoop, Hostile::Folder,
                         Hostile::Sparse4GB}) {
        MakeHostile(folder, "t.txt", kind, "1;A\r\n");
        // Both waiting and loading are failures: the call must come back within the time limit,
        // and with an empty optional.
        EXPECT_FALSE(WithinTimeLimit([&] {
                         return search::TableLines::Load(folder.file("t.txt"));
                     }).has_value())
            << HostileName(kind);
    }
    // The cut-off last line "2;B;9" has no end and is still a line, so this file holds two.
    MakeHostile(folder, "t.txt", Hostile::Truncated, "1;A\r\n2;B;9");
    EXPECT_EQ(search::TableLines::Load(folder.file("t.txt"))->size(), 2u);
}

TEST(TableLinesLoad, ReadsTheFileAndFailsOnAMissingOne) {
    TempFolder folder;
    // One line for each way to end: CR LF, bare LF and the end of the file.
    folder.write("tabela.txt", "1;A;2\r\n3;B;4\n5;C;6");
    const auto lines = search::TableLines::Load(folder.file("tabela.txt"));
    // Stops the test here on a failed load, since the next check dereferences the optional.
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(LinesOf(*lines), (std::vector<std::string>{"1;A;2", "3;B;4", "5;C;6"}));
    EXPECT_FALSE(search::TableLines::Load(folder.file("falta.txt")).has_value());
}

// fields is what line gives when suffix is treated as its last characters.
struct FieldsCase {
    const char* name;
    std::string line;
    std::string suffix;
    std::vector<std::string> fields;
};

void PrintTo(const FieldsCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitFieldsCases : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(SplitFieldsCases, SplitsLineAndSuffixAtSemicolons) {
    const auto fields = search::SplitFields(GetParam().line, GetParam().suffix);
    // Copied into a vector of strings to match the type of the expected fields.
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), GetParam().fields);
}

// A semicolon closes a field rather than standing between two, so ";;" has two empty fields, not
// three. Text after the last semicolon counts even without a suffix, as OFERTA does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsCases,
    ::testing::Values(
        FieldsCase{"ThreeFieldsClosedBySuffix", "123;ARROZ;990", ";", {"123", "ARROZ", "990"}},
        FieldsCase{"ThreeFieldsFinalSemicolon", "123;ARROZ;990;", "", {"123", "ARROZ", "990"}},
        FieldsCase{"FourthFieldWithoutSuffix",
                   "124;FEIJAO;750;OFERTA",
                   "",
                   {"124", "FEIJAO", "750", "OFERTA"}},
        FieldsCase{"NoSemicolon", "SEMPONTO", ";", {"SEMPONTO"}},
        FieldsCase{"NoSemicolonNoSuffix", "SEMPONTO", "", {"SEMPONTO"}},
        FieldsCase{"EmptyLineWithSuffix", "", ";", {""}},
        FieldsCase{"EmptyLineNoSuffix", "", "", {}},
        FieldsCase{"EmptyMiddleField", "a;;b", ";", {"a", "", "b"}},
        FieldsCase{"FinalSemicolonPlusSuffix", "a;b;", ";", {"a", "b", ""}},
        FieldsCase{"OnlySemicolons", ";;", "", {"", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitFields, DropsFieldsPastThe255th) {
    std::string line;
    for (int k = 0; k < 300; ++k) {
        line += "f" + std::to_string(k) + ";";
    }
    // With ";" the 300 closed fields gain an empty one at the end. The cut at the limit hides it,
    // so both runs end at f254.
    for (const char* suffix : {"", ";"}) {
        const auto fields = search::SplitFields(line, suffix);
        ASSERT_EQ(fields.size(), search::MaxGridColumns) << "suffix '" << suffix << "'";
        EXPECT_EQ(fields.front(), "f0");
        EXPECT_EQ(fields.back(), "f254");
    }
    // Exactly 255 fields with text after the last ";": all of them kept.
    std::string exact;
    for (int k = 0; k < 254; ++k) {
        exact += "x;";
    }
    // This last field is the 255th and is closed only by the suffix, which tests the limit
    // exactly: it must be kept.
    exact += "last";
    const auto fields = search::SplitFields(exact, ";");
    ASSERT_EQ(fields.size(), 255u);
    EXPECT_EQ(fields.back(), "last");
}

// Only the last character decides. "123;ARROZ;990" needs ";" to close 990, the line already closed
// needs nothing, and an empty line counts as not closed.
TEST(SuffixFor, ClosesAFirstLineThatDoesNotEndWithSemicolon) {
    EXPECT_EQ(search::SuffixFor("123;ARROZ;990"), ";");
    EXPECT_EQ(search::SuffixFor("123;ARROZ;990;"), "");
    EXPECT_EQ(search::SuffixFor(""), ";");
}

} // namespace
