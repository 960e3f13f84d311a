/*
 * Checks the product list that answers requests automatically, from splitting a file's text into
 * lines to the reply for a code, and the Windows-1252 conversion for text shown in a window. A
 * request such as "7;123" is cut at its first separator: the part before it is repeated in the
 * reply, and the rest is looked up as the code at the start of a stored line. A hit sends the line
 * as stored; a miss sends the request followed by four separators. Each load replaces the earlier
 * list, and a failed one leaves it empty.
 */
#include "ProductList.h"
#include "Cp1252.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using brevindo::ProductList;
using namespace std::string_literals;

namespace {

// Has no line end, so it serves both as a stored line and as the expected end of a reply; the
// cases add the line end themselves.
const std::string kArroz = "123;ARROZ;990;OFERTA;";

struct LookupCase {
    const char* name;
    std::string file;
    std::string request;
    std::string reply;
};

// GoogleTest prints a failing parameter through this, by name instead of bytes.
std::ostream& operator<<(std::ostream& out, const LookupCase& c) {
    return out << c.name;
}

class AutomaticLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AutomaticLookup, RepliesWithPrefixAndStoredLine) {
    ProductList products;
    products.LoadText(GetParam().file);
    EXPECT_EQ(products.AutomaticReply(GetParam().request), GetParam().reply);
}

// The code must equal the whole first field: 12 does not find 123, nor does 123 find 1234. For
// "7;1;2" the code is "1;2", which the line "1;2;X;" cannot match because its first field is just
// "1". A line without a separator has no closed first field and is skipped even when its text
// equals the code. Cases with a NUL use the s suffix, since a plain literal would be cut at that
// byte before reaching the list.
INSTANTIATE_TEST_SUITE_P(
    Requests, AutomaticLookup,
    ::testing::Values(
        LookupCase{"Found", kArroz + "\r\n", "7;123", "7;" + kArroz},
        LookupCase{"PartialCodeIsNotFound", kArroz + "\r\n", "7;12", "7;12;;;;"},
        LookupCase{"LongerCodeInFileIsNotFound", "1234;X;1;Y;\r\n", "7;123", "7;123;;;;"},
        LookupCase{"NotFound", kArroz + "\r\n", "7;999", "7;999;;;;"},
        LookupCase{"EmptyList", "", "31;7891000100103", "31;7891000100103;;;;"},
        LookupCase{"CodeOnlyInALaterFieldIsSkipped", "999;123;1;Y;\r\n" + kArroz + "\r\n", "7;123",
                   "7;" + kArroz},
        LookupCase{"FirstOfTwoLinesWithTheCodeWins", kArroz + "\r\n123;OUTRO;1;;\r\n", "7;123",
                   "7;" + kArroz},
        LookupCase{"CaseSensitive", "abc;X;1;Y;\r\n", "7;ABC", "7;ABC;;;;"},
        LookupCase{"RequestWithoutSeparatorIsTheCode", kArroz + "\r\n", "123", kArroz},
        LookupCase{"RequestWithoutSeparatorNotFound", kArroz + "\r\n", "999", "999;;;;"},
        LookupCase{"CodeIsEverythingAfterTheFirstSeparator", "1;2;X;\r\n", "7;1;2", "7;1;2;;;;"},
        LookupCase{"LineSentAsStoredWithoutFinalSeparator", "123;ARROZ;990;OFERTA\r\n", "7;123",
                   "7;123;ARROZ;990;OFERTA"},
        LookupCase{"LineWithoutSeparatorMatchesNothing", "123\r\n", "7;123", "7;123;;;;"},
        LookupCase{"LfOnlyFile", "111;A;1;N;\n" + kArroz + "\n222;B;2;M;\n", "7;123",
                   "7;" + kArroz},
        LookupCase{"CrOnlyFile", "111;A;1;N;\r" + kArroz + "\r222;B;2;M;\r", "7;123",
                   "7;" + kArroz},
        LookupCase{"CrOnlyLineEndIsNotPartOfTheLine", "111;A;1;N;\r" + kArroz, "7;111",
                   "7;111;A;1;N;"},
        LookupCase{"NulEndsTheText", "111;A;1;N;\r\n\0"s + kArroz + "\r\n", "7;123", "7;123;;;;"},
        LookupCase{"NulInsideALineCutsIt", "123;AR\0ROZ;990;OFERTA;\r\n"s, "7;123", "7;123;AR"},
        LookupCase{"Windows1252BytesKept", "123;FEIJ\xC3O;899;;\r\n", "7;123",
                   "7;123;FEIJ\xC3O;899;;"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& out, const SplitCase& c) {
    return out << c.name;
}

class LineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplit, EndsLinesAtCrLfLfOrCr) {
    EXPECT_EQ(ProductList::SplitLines(GetParam().text), GetParam().lines);
}

// CR LF is one end, but LF CR is two, so "a\n\rb" has an empty line in the middle. An end after
// the last line adds no empty line. A bare LF ends a line here, unlike in the service's own table
// count.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineSplit,
    ::testing::Values(SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"Lf", "a\nb\n", {"a", "b"}}, SplitCase{"Cr", "a\rb\r", {"a", "b"}},
                      SplitCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      SplitCase{"EmptyLinesInsideKept", "a\r\n\r\nb", {"a", "", "b"}},
                      SplitCase{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"MixedEnds", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                      SplitCase{"NulEndsText", "a\nb\0c\nd"s, {"a", "b"}},
                      SplitCase{"LeadingNul", "\0abc"s, {}}, SplitCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductListFile, LoadsTheFixtureAndReplacesAnEarlierList) {
    ProductList products;
    // Four lines, one more than the fixture has, so a list that was appended to or only partly
    // overwritten would show in the size below.
    products.LoadText("1;A;1;N;\r\n2;B;2;M;\r\n3;C;3;O;\r\n4;D;4;P;\r\n");
    // The macro and the file name are joined as adjacent literals, so EMULATOR_DATA must be a
    // string literal that ends with the folder separator.
    ASSERT_TRUE(products.LoadFromFile(QStringLiteral(EMULATOR_DATA "Produtos.txt")));
    // Stops the test before Lines()[1] could read past a shorter list.
    ASSERT_EQ(products.Lines().size(), 3u);
    EXPECT_EQ(products.Lines()[1], "7891000200200;FEIJ\xC3O CARIOCA 1KG;899;;");
    EXPECT_EQ(products.AutomaticReply("3;7891000100103"),
              "3;7891000100103;ARROZ TIPO 1 5KG;2490;OFERTA;");
    // Code 1 was in the list loaded first and must be gone.
    EXPECT_EQ(products.AutomaticReply("3;1"), "3;1;;;;");
}

TEST(ProductListFile, UnreadableFileLeavesAnEmptyList) {
    TempFolder folder;
    ProductList products;
    products.LoadText(kArroz);
    // The folder is empty, so the file does not exist. The list loaded before must go as well, or
    // old prices would still be sent.
    EXPECT_FALSE(products.LoadFromFile(QString::fromStdString(folder.file("Produtos.txt"))));
    EXPECT_TRUE(products.Lines().empty());
    EXPECT_EQ(products.AutomaticReply("7;123"), "7;123;;;;");
}

struct HostileListCase {
    Hostile kind;
    bool loads;
    const char* reply; // to "7;123" afterwards
};

void PrintTo(const HostileListCase& c, std::ostream* os) {
    *os << HostileName(c.kind);
}

class HostileProductFile : public ::testing::TestWithParam<HostileListCase> {};

// A product file that is no regular file, or past the limit, is refused at once and leaves
// an empty list; a malformed one is loaded by the line rules.
TEST_P(HostileProductFile, IsRefusedAtOnceOrLoaded) {
    const HostileListCase& c = GetParam();
    TempFolder folder;
    // The text passed in is the good content that a kind may build on: the expected replies show
    // that the ARROZ line survives in the megabyte-line and truncated files.
    MakeHostile(folder, "Produtos.txt", c.kind, kArroz + "\r\n9;FEIJAO;1;;\r\n");
    ProductList products;
    // Uses the same code as the request, so a list that was kept by mistake would answer with OLD.
    products.LoadText("123;OLD;1;;");
    // Opening a FIFO with no writer can block and /dev/zero has no end, so the load runs under a
    // time limit.
    const bool loaded = WithinTimeLimit(
        [&] { return products.LoadFromFile(QString::fromStdString(folder.file("Produtos.txt"))); });
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(products.AutomaticReply("7;123"), c.reply);
}

// Garbage is loaded like any text but has no line for the code, so success and a not-found reply
// go together.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProductFile,
    ::testing::Values(HostileListCase{Hostile::Fifo, false, "7;123;;;;"},
                      HostileListCase{Hostile::DevZero, false, "7;123;;;;"},
                      HostileListCase{Hostile::SymlinkLoop, false, "7;123;;;;"},
                      HostileListCase{Hostile::Folder, false, "7;123;;;;"},
                      HostileListCase{Hostile::Sparse4GB, false, "7;123;;;;"},
                      HostileListCase{Hostile::Garbage, true, "7;123;;;;"},
                      HostileListCase{Hostile::MegabyteLine, true, "7;123;ARROZ;990;OFERTA;"},
                      HostileListCase{Hostile::Truncated, true, "7;123;ARROZ;990;OFERTA;"}),
    [](const auto& info) { return std::string(HostileName(info.param.kind)); });

// Windows-1252 leaves a few byte values, such as 81, without a character; they too must come back
// unchanged, or editing in the window would alter a line.
TEST(Cp1252, EveryByteSurvivesTheWindowText) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(brevindo::cp1252::fromUnicode(brevindo::cp1252::toUnicode(all)), all);
    EXPECT_EQ(brevindo::cp1252::toUnicode("\x80\xC3"), QStringLiteral("€Ã"));
    // A character outside the code page becomes a question mark, so this direction can lose text.
    EXPECT_EQ(brevindo::cp1252::fromUnicode(QStringLiteral("Preço € 中")), "Pre\xE7o \x80 ?");
}

} // namespace
