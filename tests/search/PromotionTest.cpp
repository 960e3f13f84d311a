/*
 * Checks how a price in force is picked from an answer's regular and promotion prices for a given
 * day, and how price text is read as cents. Each promotion case is built as an answer whose price
 * and date fields are still raw text, then passed to PriceOn with a fixed day, so the results do
 * not depend on the clock. PriceCents is tested directly on text, including text it must refuse.
 */
#include "search/Promotion.h"

#include <gtest/gtest.h>

namespace {

struct PromotionCase {
    const char* name;
    const char* price;
    const char* promotionPrice;
    const char* lastDay;
    bool holds;
    const char* shown = nullptr; // the price shown while it holds, when not promotionPrice
};

// On 2026-12-18, the machine's local date.
TEST(PriceOn, APromotionHoldsToTheEndOfItsLastDayAndOnlyWhenItIsOne) {
    const QDate today(2026, 12, 18);
    // The last day is inclusive: 2026-12-18 still holds on that day, 2026-12-17 does not. Prices
    // compare by amount, not by text, so "9,98" (998 cents) is below "1290", and an equal price is
    // no promotion.
    const PromotionCase cases[] = {
        {"NoPromotion", "1290", "", "", false},
        {"Active", "1290", "998", "2026-12-31", true},
        {"EndsToday", "1290", "998", "2026-12-18", true},
        {"EndedYesterday", "1290", "998", "2026-12-17", false},
        {"NextYear", "1290", "998", "2027-01-01", true},
        {"PriceWithoutADate", "1290", "998", "", false},
        {"DateWithoutAPrice", "1290", "", "2026-12-31", false},
        {"DayTheMonthHasNot", "1290", "998", "2026-02-30", false},
        {"DayFirst", "1290", "998", "31/12/2026", false},
        {"NoDashes", "1290", "998", "20261231", false},
        {"TimeAfterTheDate", "1290", "998", "2026-12-31 10:00", false},
        {"HigherThanThePrice", "1290", "1500", "2026-12-31", false},
        {"EqualToThePrice", "1290", "1290", "2026-12-31", false},
        {"PromotionNotAPrice", "1290", "barato", "2026-12-31", false},
        {"RegularPriceNotANumber", "consulte", "998", "2026-12-31", false},
        {"AmountsWithCommas", "12,90", "9,98", "2026-12-31", true},
        {"CentsAgainstAnAmount", "1290", "9,98", "2026-12-31", true},
        {"BlanksAroundTheFields", "1290", " 998 ", " 2026-12-31 ", true, "998"},
        {"ThousandsInBothPrices", "1.290,00", "1.099,90", "2026-12-31", true},
    };
    for (const PromotionCase& c : cases) {
        search::Answer answer = search::FoundAnswer("1", "CAFE", c.price, "");
        answer.promotionPrice = c.promotionPrice;
        answer.promotionLastDay = c.lastDay;
        const search::PriceInForce shown = search::PriceOn(answer, today);
        EXPECT_EQ(shown.promotion, c.holds) << c.name;
        if (c.holds) {
            // The shown price keeps its own notation, "9,98" staying "9,98"; only the blanks
            // around it go.
            EXPECT_EQ(shown.price, c.shown != nullptr ? c.shown : c.promotionPrice) << c.name;
            EXPECT_EQ(shown.regular, c.price) << c.name;
            EXPECT_TRUE(shown.lastDay.isValid()) << c.name;
        } else {
            EXPECT_EQ(shown.price, c.price) << c.name << ": the regular price alone";
            EXPECT_EQ(shown.regular, "") << c.name;
        }
    }
}

// Both promotion fields are valid here, so the null QDate alone must turn the promotion down.
TEST(PriceOn, WithoutAKnownDateNoPromotionHolds) {
    search::Answer answer = search::FoundAnswer("1", "CAFE", "1290", "");
    answer.promotionPrice = "998";
    answer.promotionLastDay = "2026-12-31";
    EXPECT_FALSE(search::PriceOn(answer, QDate()).promotion);
}

TEST(PriceCents, DigitsAreCentsAndAMarkMakesAnAmount) {
    // One decimal digit counts tens of cents, so "9.9" is 990. In "1.234,56" the dot groups
    // thousands and the comma starts the cents. Seventeen nines pass and eighteen are refused,
    // though both fit in a long long.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"998", 998},
        {"0", 0},
        {"9,98", 998},
        {"9.9", 990},
        {"10,00", 1000},
        {"10,", std::nullopt},
        {",99", std::nullopt},
        {"9,999", std::nullopt},
        {"1.234,56", 123456},
        {"1.234.567,89", 123456789},
        {"1.234.56", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"99999999999999999", 99999999999999999LL},
        {"999999999999999999", std::nullopt},
    };
    for (const auto& [text, cents] : cases) {
        EXPECT_EQ(search::PriceCents(text), cents) << '"' << text << '"';
    }
}

} // namespace
