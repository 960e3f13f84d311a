/*
 * Checks the text that a found answer turns into, first for a price alone and then for the
 * numbered fields of a whole screen. The field tests let search::FoundFromFields split a semicolon
 * line into an answer and compare what FoundScreenFields makes of it with the full expected
 * string, so a field that is missing or added also fails. The promotion tests pass a fixed date,
 * which keeps their results the same on whatever day they run.
 */
#include "terminal/AnswerFormat.h"

#include <gtest/gtest.h>

namespace {

using answer_format::FormatPrice;
using answer_format::FoundScreenFields;

// The last two characters are the cents, and the rest is grouped in threes from the right.
// Grouping goes by position and not by digit, so "ABCDEF" becomes "A.BCD,EF". Ten characters are
// still formatted, eleven come back unchanged, and so do values that already hold a point or a
// comma.
TEST(FormatPrice, ByLength) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"5", "0,05"},
        {"50", "0,50"},
        {"150", "1,50"},
        {"1250", "12,50"},
        {"12345", "123,45"},
        {"123456", "1.234,56"},
        {"1234567", "12.345,67"},
        {"12345678", "123.456,78"},
        {"123456789", "1.234.567,89"},
        {"1234567890", "12.345.678,90"},
        {"12345678901", "12345678901"},
        {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
        {"9.90", "9.90"},
        {"1.234,50", "1.234,50"},
        {",99", ",99"},
        {"ABCDEF", "A.BCD,EF"},
        {"12 34", "12 ,34"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FormatPrice(in), out) << "price \"" << in << "\"";
    }
}

struct AnswerCase {
    const char* name;
    // Code, description, price and note, each closed by a semicolon.
    const char* answer;
    // Characters that fit on the first description line.
    int limit;
    const char* fields;
};

// googletest finds this by the type of its argument and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class FoundFields : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FoundFields, FillTheTemplates) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(FoundScreenFields(search::FoundFromFields(c.answer), c.limit, "R$"), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoundFields,
    ::testing::Values(
        AnswerCase{"WordMovesToLine2", "7891;ARROZ TIPO 1 5KG;1990;OFERTA;", 13,
                   "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];"},
        AnswerCase{"LeadingZerosOfPrice", "7892;FEIJAO CARIOCA TIPO 1;00799;;", 13,
                   "[00,FEIJAO];[01,CARIOCA TIPO 1];[02,R$];[03,7,99];[04,];"},
        AnswerCase{"NoSpaceBeforeCutMovesAll", "7893;REFRIGERANTECOLA2L;0,5;;", 13,
                   "[00,];[01,REFRIGERANTECOL];[02,R$];[03,0,5];[04,];"},
        AnswerCase{"NotConfigured", ";Configure o Sistema!;;;", 13,
                   "[00,Configure o];[01,Sistema!];[04,];"},
        AnswerCase{"ZeroPriceIsNoPrice", "7894;LEITE;0;;", 13, "[00,LEITE];[01,];[04,];"},
        AnswerCase{"DoubleZeroIsNoPrice", "1;A;00;;", 13, "[00,A];[01,];[04,];"},
        AnswerCase{"DotPriceLosesLeadingZero", "1;A;0.99;;", 13,
                   "[00,A];[01,];[02,R$];[03,.99];[04,];"},
        AnswerCase{"CommaPriceKeepsZero", "1;A;0,99;;", 13,
                   "[00,A];[01,];[02,R$];[03,0,99];[04,];"},
        AnswerCase{"ExactlyLimitStaysOnLine1", "1;ABCDEFGHIJKLM;1;;", 13,
                   "[00,ABCDEFGHIJKLM];[01,];[02,R$];[03,0,01];[04,];"},
        AnswerCase{"OneMoreSplits", "1;ABCDEFGHIJ LMN;1;;", 13,
                   "[00,ABCDEFGHIJ];[01,LMN];[02,R$];[03,0,01];[04,];"},
        AnswerCase{"Line2CutAt15", "1;AB CDEFGHIJKLMNOPQRSTU;;;", 4,
                   "[00,AB];[01,CDEFGHIJKLMNOPQ];[04,];"},
        AnswerCase{"MissingSemicolonsEmptyTheRest", "123;ARROZ", 13, "[00,];[01,];[04,];"},
        AnswerCase{"NoSemicolonAtAll", "123ARROZ", 13, "[00,];[01,];[04,];"},
        AnswerCase{"TrimsControlBytes", "1;\t ARROZ \x01;\x1f 150 ; NOTA\r;", 13,
                   "[00,ARROZ];[01,];[02,R$];[03,1,50];[04,NOTA];"},
        AnswerCase{"ZeroLimit", "1;ARROZ TIPO 1 5KG;;;", 0, "[00,];[01,ARROZ TIPO 1 5K];[04,];"},
        AnswerCase{"NegativeLimit", "1;ARROZ;;;", -3, "[00,];[01,ARROZ];[04,];"},
        AnswerCase{"BracketPassesUnescaped", "1;A];B;5;;", 13,
                   "[00,A]];[01,];[02,R$];[03,0,0B];[04,5];"},
        AnswerCase{"FortyDigitPrice", "1;A;1234567890123456789012345678901234567890;;", 13,
                   "[00,A];[01,];[02,R$];[03,1234567890123456789012345678901234567890];[04,];"}),
    [](const auto& info) { return std::string(info.param.name); });

// A table line with a promotion, as the product table search reads it, shown on 2026-12-18.
struct PromotionCase {
    const char* name;
    // The four usual fields, then the promotion price and its last day as year-month-day.
    const char* line;
    // When true, an active promotion empties the note in field 04; without an active one the note
    // stays.
    bool noteGivesWay;
    const char* fields;
};

// A promotion shows only with a valid last day that has not passed and, as the 1500 against 1290
// case shows, not when its price is above the regular one. The last day itself still counts: on 18
// December a promotion ending that day is shown, one that ended on the 17th is not. When it is
// shown, field 03 takes the promotion price, 05 the regular price and 06 the last day as
// day/month.
TEST(FoundFields, ShowAPromotionOnlyWhileItHolds) {
    const QDate today(2026, 12, 18);
    const PromotionCase cases[] = {
        {"NoPromotion", "1;CAFE;1290;NOTA;", true, "[00,CAFE];[01,];[02,R$];[03,12,90];[04,NOTA];"},
        {"Active", "1;CAFE;1290;NOTA;998;2026-12-31;", false,
         "[00,CAFE];[01,];[02,R$];[03,9,98];[04,NOTA];[05,De R$ 12,90];[06,at\xe9 31/12];"},
        {"ActiveNoteGivesWay", "1;CAFE;1290;NOTA;998;2026-12-31;", true,
         "[00,CAFE];[01,];[02,R$];[03,9,98];[04,];[05,De R$ 12,90];[06,at\xe9 31/12];"},
        {"EndsToday", "1;CAFE;1290;;998;2026-12-18;", true,
         "[00,CAFE];[01,];[02,R$];[03,9,98];[04,];[05,De R$ 12,90];[06,at\xe9 18/12];"},
        {"EndedYesterdayKeepsTheNote", "1;CAFE;1290;NOTA;998;2026-12-17;", true,
         "[00,CAFE];[01,];[02,R$];[03,12,90];[04,NOTA];"},
        {"PriceWithoutADate", "1;CAFE;1290;;998;", true,
         "[00,CAFE];[01,];[02,R$];[03,12,90];[04,];"},
        {"BadDate", "1;CAFE;1290;;998;2026-13-01;", true,
         "[00,CAFE];[01,];[02,R$];[03,12,90];[04,];"},
        {"HigherThanThePrice", "1;CAFE;1290;;1500;2026-12-31;", true,
         "[00,CAFE];[01,];[02,R$];[03,12,90];[04,];"},
        {"AmountsAsTheTableWritesThem", "1;CAFE;0012,90;;9,98;2026-12-31;", true,
         "[00,CAFE];[01,];[02,R$];[03,9,98];[04,];[05,De R$ 12,90];[06,at\xe9 31/12];"},
    };
    for (const PromotionCase& c : cases) {
        // The two texts keep their defaults, which give the "De R$ 12,90" and the \xe9 byte in the
        // expected fields.
        answer_format::PromotionTexts texts;
        texts.noteGivesWay = c.noteGivesWay;
        EXPECT_EQ(
            FoundScreenFields(search::FoundFromFields(c.line, search::FieldSet::WithPromotion), 13,
                              "R$", today, texts),
            c.fields)
            << c.name;
    }
}

// Each %s takes its value already formatted: "Was %s" becomes "Was $ 12,90", with the currency
// included, and 2027-01-05 becomes "05/01" in "until %s".
TEST(FoundFields, PromotionTextsComeFromTheLanguage) {
    search::Answer answer = search::FoundAnswer("1", "CAFE", "1290", "");
    answer.promotionPrice = "998";
    answer.promotionLastDay = "2027-01-05";
    answer_format::PromotionTexts texts{"Was %s", "until %s", false};
    EXPECT_EQ(FoundScreenFields(answer, 13, "$", QDate(2027, 1, 1), texts),
              "[00,CAFE];[01,];[02,$];[03,9,98];[04,];[05,Was $ 12,90];[06,until 05/01];");
    // A text without %s is shown as it stands, with no price added to it.
    texts.regularPrice = "no value here";
    EXPECT_NE(
        FoundScreenFields(answer, 13, "$", QDate(2027, 1, 1), texts).find("[05,no value here];"),
        std::string::npos);
}

} // namespace
