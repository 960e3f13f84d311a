/*
 * Exercises line splitting, the counting and reading of table files, field splitting and the
 * choice of a closing suffix. Byte strings go through the splitter in pieces of several sizes,
 * while the file tests write a table into a temporary folder and compare refusals, counts and line
 * texts. Parameterized cases hold an input beside its expected result, so a new case is one more
 * row. Expected lines carry no end bytes and expected fields no semicolons.
 */
#include "search/TableFile.h"

#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The lines of bytes as the splitter gives them when the bytes arrive in pieces of
// pieceSize (the file's reads end anywhere, between the CR and the LF of a pair too).
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t pieceSize) {
    std::vector<std::string> out;
    const auto line = [&out](std::string_view text) {
        // Copied into a string, so the result does not depend on how long the view handed to the
        // callback stays valid.
        out.emplace_back(text);
        return true;
    };
    // One splitter serves all the pieces, because a line or a CR LF pair begun in one piece may
    // end in the next. "1;A\r\n" in pieces of 2 arrives as "1;", "A\r", "\n", and the last piece
    // must not add an empty line.
    search::LineSplitter splitter;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        // substr shortens the last piece to what is left: 5 bytes in pieces of 3 are fed as 3 and
        // then 2.
        splitter.Feed(std::string_view(bytes).substr(at, pieceSize), line);
    }
    // Gives the last line when no line end closed it, as "3;B;4" in NoFinalLineEnd. It runs for
    // empty input too, where it must give no line.
    splitter.Finish(line);
    return out;
}

struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure, not a dump of
// the struct's bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class LineSplit : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineSplit, EndsLinesAtCrLfBareLfAndBareCrWherePiecesEnd) {
    // Size 1 cuts every CR LF pair, 2 and 3 cut at shifting places, and 1000 is longer than any
    // case, so the whole input comes in one Feed.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
        EXPECT_EQ(LinesOf(GetParam().bytes, piece), GetParam().lines) << "pieces of " << piece;
    }
}

// A line end closes a line and does not open another, so "\r\n" is one empty line and not two. CR
// LF is one end only in that order: "a\n\rb" has an empty line in the middle. The high-byte
// literals are broken before "CAR" because C and A are hex digits and would be read as part of the
// \xDA escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplit,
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

// The default maxLines sets no practical cap. A failed read is reported without stopping the test,
// and the lines gathered up to then are still returned.
std::vector<std::string> FileLines(const std::string& path, std::size_t maxLines = SIZE_MAX) {
    std::vector<std::string> out;
    EXPECT_TRUE(search::TableFile::ForEachLine(path, maxLines, [&out](std::string_view text) {
        out.emplace_back(text);
        return true;
    }));
    return out;
}

// The viewer loads only a regular file within its limits, and never waits on one.
TEST(TableFile, RefusesWhatIsNoTableAtOnce) {
    TempFolder folder;
    for (Hostile kind : {Hostile::Fifo, Hostile::DevZero, Hostile::SymlinkLoop, Hostile::Folder,
                         Hostile::Sparse4GB}) {
        MakeHostile(folder, "t.txt", kind, "1;A\r\n");
        // Opening a FIFO for reading can wait for a writer, and reading /dev/zero never reaches an
        // end, so the call runs under a time limit instead of hanging the test run.
        const auto count =
            WithinTimeLimit([&] { return search::TableFile::CountLines(folder.file("t.txt")); });
        // Any refusal will do here; which one each kind gets is left open, but no lines may be
        // reported with it.
        EXPECT_NE(count.refusal, search::TableFile::Refusal::None) << HostileName(kind);
        EXPECT_EQ(count.lines, 0u) << HostileName(kind);
    }
    // A regular file that stops in the middle of a line is still a table: the unfinished "2;B;9"
    // counts as the second line.
    MakeHostile(folder, "t.txt", Hostile::Truncated, "1;A\r\n2;B;9");
    EXPECT_EQ(search::TableFile::CountLines(folder.file("t.txt")).lines, 2u);
    const auto missing = search::TableFile::CountLines(folder.file("falta.txt"));
    EXPECT_EQ(missing.refusal, search::TableFile::Refusal::Unreadable);
    // The problem text has to name the file that could not be read.
    EXPECT_NE(missing.problem.find("falta.txt"), std::string::npos) << missing.problem;
}

TEST(TableFile, CountsAndReadsTheLinesOfTheFile) {
    TempFolder folder;
    // The three lines end in CR LF, in LF and in nothing, so the count and the read must agree on
    // each kind of end.
    folder.write("tabela.txt", "1;A;2\r\n3;B;4\n5;C;6");
    const auto count = search::TableFile::CountLines(folder.file("tabela.txt"));
    EXPECT_EQ(count.refusal, search::TableFile::Refusal::None);
    EXPECT_EQ(count.lines, 3u);
    EXPECT_EQ(count.firstLine, "1;A;2");
    EXPECT_EQ(FileLines(folder.file("tabela.txt")),
              (std::vector<std::string>{"1;A;2", "3;B;4", "5;C;6"}));
    // Stopping at maxLines counts as success: FileLines also expects ForEachLine to return true
    // here, with "5;C;6" left unread.
    EXPECT_EQ(FileLines(folder.file("tabela.txt"), 2), (std::vector<std::string>{"1;A;2", "3;B;4"}))
        << "a file that grew since it was counted gives the counted lines only";
}

// The line limit counts lines as the viewer splits them, whatever ends them; the byte limit
// is the file's size.
TEST(TableFile, LimitsCountLinesAsTheyAreSplit) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::size_t lines;
        const char* end;
        search::TableFile::Refusal refusal;
    };
    // Taken from the class, so the cases stay on both sides of the limit if it changes: max lines
    // pass, max + 1 are refused.
    const std::size_t max = search::TableFile::MaxLines;
    for (const Case& c :
         {Case{"CrLfAtTheLimit", max, "\r\n", search::TableFile::Refusal::None},
          Case{"CrLfPastIt", max + 1, "\r\n", search::TableFile::Refusal::TooManyLines},
          Case{"LfPastIt", max + 1, "\n", search::TableFile::Refusal::TooManyLines},
          Case{"CrPastIt", max + 1, "\r", search::TableFile::Refusal::TooManyLines}}) {
        std::string bytes;
        for (std::size_t n = 0; n < c.lines; ++n) {
            // Every line is "1" and its end, the last one included, so the file holds exactly
            // c.lines lines and no unfinished one.
            bytes += "1";
            bytes += c.end;
        }
        folder.write("t.txt", bytes);
        const auto count = search::TableFile::CountLines(folder.file("t.txt"));
        EXPECT_EQ(count.refusal, c.refusal) << c.name;
        // The number of lines is checked only for an accepted file; what a refused one reports is
        // not fixed here.
        if (c.refusal == search::TableFile::Refusal::None) {
            EXPECT_EQ(count.lines, c.lines) << c.name;
        }
    }
    folder.write("big.txt", "1;A\r\n");
    // truncate lengthens the file to one byte past the limit without writing that much data. It is
    // an ASSERT because a file left at its 5 bytes would make the check below meaningless.
    ASSERT_EQ(::truncate(folder.file("big.txt").c_str(),
                         static_cast<off_t>(search::TableFile::MaxBytes) + 1),
              0);
    EXPECT_EQ(search::TableFile::CountLines(folder.file("big.txt")).refusal,
              search::TableFile::Refusal::TooLarge);
}

// The line is split as if suffix stood at its end. Each semicolon closes a field, and text left
// after the last one forms a field of its own.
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
    // Rebuilt as a vector of strings so that it can be compared with the expected fields.
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), GetParam().fields);
}

// An empty line shows what the suffix changes: with ";" it has one empty field, without it none.
// "a;b;" with ";" is split as "a;b;;", which gives a third, empty field.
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
    // The line already ends with a semicolon, so the suffix ";" adds an empty 301st field. It lies
    // past the limit, and both suffixes must give the same result.
    for (const char* suffix : {"", ";"}) {
        const auto fields = search::SplitFields(line, suffix);
        // Must hold before front and back are read. Counting from f0, the 255th field is f254, so
        // f255 to f299 are the ones dropped.
        ASSERT_EQ(fields.size(), search::MaxGridColumns) << "suffix '" << suffix << "'";
        EXPECT_EQ(fields.front(), "f0");
        EXPECT_EQ(fields.back(), "f254");
    }
    // Exactly 255 fields with text after the last ";": all of them kept.
    std::string exact;
    for (int k = 0; k < 254; ++k) {
        exact += "x;";
    }
    // 254 closed fields and "last" make 255. The suffix closes "last" and must not push it over
    // the limit.
    exact += "last";
    const auto fields = search::SplitFields(exact, ";");
    ASSERT_EQ(fields.size(), 255u);
    EXPECT_EQ(fields.back(), "last");
}

// The result is meant as the suffix of SplitFields. After "990;" another semicolon would add an
// empty fourth field, so nothing is added; an empty line gets ";" and so splits into one empty
// field.
TEST(SuffixFor, ClosesAFirstLineThatDoesNotEndWithSemicolon) {
    EXPECT_EQ(search::SuffixFor("123;ARROZ;990"), ";");
    EXPECT_EQ(search::SuffixFor("123;ARROZ;990;"), "");
    EXPECT_EQ(search::SuffixFor(""), ";");
}

} // namespace
