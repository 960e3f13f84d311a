/*
 * Checks how a byte string is split into numbered fields of the form [NN,text]; and which near
 * misses yield none. Parse turns the parser's callbacks into a list in call order, and a table of
 * small inputs is compared with the lists they must give. Two inputs of about ten megabytes
 * follow, where rereading the rest of the input from each start would take far too long.
 */
#include "screens/ScreenFields.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::pair<int, std::string>>;

Fields Parse(std::string_view text) {
    Fields fields;
    screens::ForEachField(text, [&](int number, std::string_view field) {
        // The text is copied because callers pass temporaries such as text + "[01,Z];", which are
        // gone by the time the list is examined.
        fields.emplace_back(number, std::string(field));
    });
    return fields;
}

struct FieldCase {
    const char* name;
    std::string text;
    Fields fields;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class ForEachField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ForEachField, FindsTheFieldsOfTheString) {
    EXPECT_EQ(Parse(GetParam().text), GetParam().fields);
}

// The first comma ends the number, so [03,19,90]; gives 3 and "19,90". A leading $ makes the
// number hexadecimal, $A being 10. The NUL case passes its length of 9, since a plain literal
// would end at the \0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForEachField,
    ::testing::Values(
        FieldCase{"Empty", "", {}},
        FieldCase{"AnswerTemplate",
                  "[00,ARROZ];[01,5KG];[02,R$];[03,19,90];[04,];",
                  {{0, "ARROZ"}, {1, "5KG"}, {2, "R$"}, {3, "19,90"}, {4, ""}}},
        FieldCase{"OneDigitNumber", "[0,ABC];", {}},
        FieldCase{"NinetyNineIsNeverAField", "[99,ABC];", {}},
        FieldCase{"SemicolonForComma", "[00;ABC];", {}},
        FieldCase{"NoClosingSemicolon", "[00,ABC]", {}},
        FieldCase{"OnlyFourCharacters", "[00,", {}},
        FieldCase{"FiveCharactersWithoutClose", "[00,]", {}},
        FieldCase{"LeadingJunkIsSkipped", "x[01,ABC];", {{1, "ABC"}}},
        FieldCase{"BracketInsideText", "[00,A]B];", {{0, "A]B"}}},
        FieldCase{"EmptyText", "[03,];", {{3, ""}}},
        FieldCase{"SameSlotTwice", "[00,AAA];[00,B];", {{0, "AAA"}, {0, "B"}}},
        FieldCase{"JunkBetweenFields", "[00,A];;x[02,B];", {{0, "A"}, {2, "B"}}},
        FieldCase{"UnclosedStartSwallowsTheNextField", "[00,A[01,B];", {{0, "A[01,B"}}},
        FieldCase{"NinetyNineIsSkippedCharByChar", "[99,[01,B];", {{1, "B"}}},
        FieldCase{"OutOfRangeNumbersAreFieldsToo",
                  "[15,X];[-1,Y];[+5,Z];[ 7,W];",
                  {{15, "X"}, {-1, "Y"}, {5, "Z"}, {7, "W"}}},
        FieldCase{"HexadecimalDigit", "[$A,X];[$g,Y];", {{10, "X"}}},
        FieldCase{"TrailingBlankIsNoNumber", "[5 ,X];[-,Y];[--,Z];", {}},
        FieldCase{"CloseOfAFieldIsNotReusedByTheNext", "[00,A];[01,B", {{0, "A"}}},
        FieldCase{"Windows1252BytesPassThrough",
                  "[00,N\xc3O];[01,\x80\xff];",
                  {{0, "N\xc3O"}, {1, "\x80\xff"}}},
        FieldCase{"NulBytesInText", std::string("[00,a\0b];", 9), {{0, std::string("a\0b", 3)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForEachField, TenMegabytesOfUnclosedStartsEndWithTheOneClosedField) {
    // Every "[00," could start a field; a search for "];" from each of them would read the
    // rest of the string again and again.
    std::string text;
    text.reserve(10u << 20);
    while (text.size() < (10u << 20)) {
        text += "[00,";
    }
    Fields fields = Parse(text + "[01,Z];");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].first, 0);
    // The field loses its own four-byte start and gains the five bytes of "[01,Z", hence size + 1.
    EXPECT_EQ(fields[0].second.size(), text.size() + 1) << "the first start runs to the end";

    // Steps of 8 turn every second start into [99, beginning with the first. That one is no field,
    // so the [00, after it opens the single field and swallows the rest.
    for (std::size_t i = 0; i + 4 < text.size(); i += 8) {
        text[i + 1] = '9';
        text[i + 2] = '9';
    }
    fields = Parse(text + "[01,Z];");
    EXPECT_EQ(fields.size(), 1u);
}

TEST(ForEachField, TenMegabytesOfFieldsAreAllFound) {
    std::string text;
    while (text.size() < (10u << 20)) {
        text += "[07,ab];x";
    }
    std::size_t count = 0;
    bool allSeven = true;
    screens::ForEachField(text, [&](int number, std::string_view field) {
        ++count;
        allSeven = allSeven && number == 7 && field == "ab";
    });
    // Each piece is 9 bytes long, so the length divides evenly.
    EXPECT_EQ(count, text.size() / 9);
    EXPECT_TRUE(allSeven);
}

} // namespace
