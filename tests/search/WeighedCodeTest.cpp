/*
 * Checks the way from a scale label to the answer shown for it. Settings text becomes a set of
 * codes, the codes and a scanned text give a label with an item code and cents or grams, and that
 * label is joined with the answer found for the item. The longer tests run tables of cases and add
 * the name of the row to a failure.
 */
#include "search/WeighedCode.h"

#include <gtest/gtest.h>

namespace {

using search::WeighedCodes;
using search::WeighedLabel;

// Uses EXPECT because the ASSERT macros need a function that returns void. A refused setup is
// recorded with its reason and default codes are returned, so the calling test goes on.
WeighedCodes Codes(const char* prefixes, const char* layout) {
    std::string problem;
    const std::optional<WeighedCodes> codes =
        search::ReadWeighedCodes(true, prefixes, layout, &problem);
    EXPECT_TRUE(codes) << problem;
    return codes.value_or(WeighedCodes{});
}

struct SetupCase {
    const char* name;
    const char* prefixes;
    const char* layout;
    const char* problem; // a part of the reason, or nullptr when the keys serve
};

TEST(ReadWeighedCodes, AcceptsWhatServesAndSaysWhyTheRestCannot) {
    // A layout needs 13 letters, one D at the end, a C, and a P or a W; lower case serves too.
    // Prefixes are digits, shorter than the label, and one empty entry as in "2,,3" refuses the
    // whole list. Each refused row breaks one of these rules.
    const SetupCase cases[] = {
        {"Default", "2", "2CCCCCXPPPPPD", nullptr},
        {"WeightLayout", "2", "2CCCCCXWWWWWD", nullptr},
        {"SeveralPrefixesWithBlanks", " 20 , 21,29 ", "20CCCCCPPPPPD", nullptr},
        {"LowerCaseLetters", "2", "2ccccc0pppppd", nullptr},
        {"BothPriceAndWeight", "2", "2CCCCWWWPPPPD", nullptr},
        {"TwelveLetters", "2", "2CCCCCXPPPPD", "not 13 letters"},
        {"FourteenLetters", "2", "2CCCCCXPPPPPDD", "not 13 letters"},
        {"UnknownLetter", "2", "2CCCCCXQQQQQD", "letter other than"},
        {"CheckDigitNotLast", "2", "D2CCCCCXPPPPP", "must end with the check digit"},
        {"NoCheckDigit", "2", "2CCCCCXPPPPPP", "must end with the check digit"},
        {"TwoCheckDigits", "2", "2CCCCDXPPPPPD", "must end with the check digit"},
        {"NoItemCode", "2", "2XXXXXXPPPPPD", "no C"},
        {"NeitherPriceNorWeight", "2", "2CCCCCXXXXXXD", "neither P"},
        {"EmptyPrefix", "2,,3", "2CCCCCXPPPPPD", "Prefixos"},
        {"LetterInPrefix", "2A", "2CCCCCXPPPPPD", "Prefixos"},
        {"PrefixAsLongAsTheLabel", "2123456789012", "2CCCCCXPPPPPD", "Prefixos"},
    };
    for (const SetupCase& c : cases) {
        // Starts filled, so a success that does not empty the text is noticed.
        std::string problem = "left from before";
        const std::optional<WeighedCodes> codes =
            search::ReadWeighedCodes(true, c.prefixes, c.layout, &problem);
        if (c.problem == nullptr) {
            EXPECT_TRUE(codes) << c.name << ": " << problem;
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_FALSE(codes) << c.name;
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
    std::string problem = "left from before";
    EXPECT_FALSE(search::ReadWeighedCodes(false, "2", "2CCCCCXPPPPPD", &problem)) << "off";
    EXPECT_EQ(problem, "") << "being off is no problem";
}

struct DecodeCase {
    const char* name;
    const char* prefixes;
    const char* layout;
    const char* code;
    std::optional<WeighedLabel> label;
};

TEST(DecodeWeighed, ReadsOnlyThirteenDigitsWithAPrefixAndTheirCheckDigit) {
    // With 2CCCCCXPPPPPD the code 2123450049882 splits into 2, 12345, 0, 04988 and 2: the item
    // stays text and the price becomes the number 4988. The codes 7891000100103 and 2212340012348
    // have right check digits, so it is their prefixes that turn them away.
    const DecodeCase cases[] = {
        {"PriceLayout", "2", "2CCCCCXPPPPPD", "2123450049882",
         WeighedLabel{"2123450049882", "12345", 4988, std::nullopt}},
        {"WeightLayout", "2", "2CCCCCXWWWWWD", "2123450012503",
         WeighedLabel{"2123450012503", "12345", std::nullopt, 1250}},
        {"ItemWithLeadingZeros", "2", "2CCCCCXPPPPPD", "2007770008005",
         WeighedLabel{"2007770008005", "00777", 800, std::nullopt}},
        {"SecondPrefixOfAList", "20,23", "23CCCCPPPPPPD", "2312340012345",
         WeighedLabel{"2312340012345", "1234", 1234, std::nullopt}},
        {"PriceAndWeight", "2", "2CCCCWWWPPPPD", "2123412300501",
         WeighedLabel{"2123412300501", "1234", 50, 123}},
        {"WrongCheckDigit", "2", "2CCCCCXPPPPPD", "2123450049881", std::nullopt},
        {"OtherPrefix", "2", "2CCCCCXPPPPPD", "7891000100103", std::nullopt},
        {"PrefixNotInTheList", "20,21", "2CCCCCXPPPPPD", "2212340012348", std::nullopt},
        {"TwelveDigits", "2", "2CCCCCXPPPPPD", "212345004988", std::nullopt},
        {"FourteenDigits", "2", "2CCCCCXPPPPPD", "21234500498820", std::nullopt},
        {"NotDigits", "2", "2CCCCCXPPPPPD", "2123450A49882", std::nullopt},
        {"Empty", "2", "2CCCCCXPPPPPD", "", std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        const std::optional<WeighedLabel> label =
            search::DecodeWeighed(c.code, Codes(c.prefixes, c.layout));
        // Ends the test on a mismatch, because the block below reads c.label without asking
        // whether it holds a value.
        ASSERT_EQ(label.has_value(), c.label.has_value()) << c.name;
        if (label) {
            EXPECT_EQ(label->code, c.label->code) << c.name;
            EXPECT_EQ(label->item, c.label->item) << c.name;
            EXPECT_EQ(label->cents, c.label->cents) << c.name;
            EXPECT_EQ(label->grams, c.label->grams) << c.name;
        }
    }
}

// The first twelve digits weigh 1 and 3 in turn, and the last one fills the sum up to a multiple
// of ten: 4006381333931 gives 20 + 3 x 23 = 89, so 1 fits and 2 does not.
TEST(Ean13CheckDigit, OfKnownCodes) {
    EXPECT_TRUE(search::Ean13CheckDigitOk("7891000100103"));
    EXPECT_TRUE(search::Ean13CheckDigitOk("4006381333931"));
    EXPECT_TRUE(search::Ean13CheckDigitOk("2000000000008"));
    EXPECT_FALSE(search::Ean13CheckDigitOk("4006381333932"));
    EXPECT_FALSE(search::Ean13CheckDigitOk("400638133393"));
}

// The written form comes first. A code without leading zeros is listed once, not twice, and 00000
// keeps one zero instead of becoming empty.
TEST(ItemCodes, AsTheLabelWritesThemThenWithoutLeadingZeros) {
    EXPECT_EQ(search::ItemCodes("00777"), (std::vector<std::string>{"00777", "777"}));
    EXPECT_EQ(search::ItemCodes("12345"), (std::vector<std::string>{"12345"}));
    EXPECT_EQ(search::ItemCodes("00000"), (std::vector<std::string>{"00000", "0"}));
    EXPECT_EQ(search::ItemCodes("01020"), (std::vector<std::string>{"01020", "1020"}));
}

// Asks for the same code three times while only the settings change, so a setup remembered from an
// earlier call would show.
TEST(WeighedLabelOf, FollowsTheSettingsAsTheyStandNow) {
    Settings settings;
    EXPECT_FALSE(search::WeighedLabelOf(settings, "2123450049882")) << "off by default";
    settings.BalancaAtivo = true;
    EXPECT_TRUE(search::WeighedLabelOf(settings, "2123450049882"));
    settings.BalancaLayout = "2CCCCCXPPPPP"; // cannot serve: labels are plain codes
    EXPECT_FALSE(search::WeighedLabelOf(settings, "2123450049882"));
}

struct AnswerCase {
    const char* name;
    WeighedLabel label;
    search::Answer item;
    search::Answer shown;
};

// Builds an expected answer under the code LABEL, which the labels in the table carry too. The
// grams stay empty for a label that holds a price.
search::Answer Shown(const char* description, const char* price, const char* note,
                     std::optional<long long> grams) {
    search::Answer a = search::FoundAnswer("LABEL", description, price, note);
    a.grams = grams;
    return a;
}

search::Answer Promoted(search::Answer a, const char* price, const char* lastDay) {
    a.promotionPrice = price;
    a.promotionLastDay = lastDay;
    return a;
}

TEST(WeighedAnswer, FromTheItemsAnswer) {
    const QDate today(2026, 12, 18);
    const search::WeighedTexts texts{"R$", "Produto pesado"};
    const WeighedLabel price{"LABEL", "12345", 4988, std::nullopt};
    const WeighedLabel weight{"LABEL", "12345", std::nullopt, 1250};
    const search::Answer cheese = search::FoundAnswer("12345", "QUEIJO", "3990", "FATIADO");
    // Grams times the price of a kilo in cents, divided by 1000, with halves going up: 1250 x 3990
    // / 1000 = 4987.5 gives 4988, and 5 g at 100 give 0.5, shown as 1. The promotion price is used
    // while its last day has not passed on 2026-12-18. When the kilo price is no number, the price
    // is empty and the item's note stays.
    const AnswerCase cases[] = {
        {"PriceLabelKeepsTheItemsNote", price, cheese, Shown("QUEIJO", "4988", "FATIADO", {})},
        {"WeightTimesPricePerKilo", weight, cheese,
         Shown("QUEIJO", "4988", "1,250 kg x R$ 39,90/kg", 1250)},
        {"PricePerKiloAsAnAmount", weight, search::FoundAnswer("1", "QUEIJO", "39,90", ""),
         Shown("QUEIJO", "4988", "1,250 kg x R$ 39,90/kg", 1250)},
        {"HalfACentRoundsUp", WeighedLabel{"LABEL", "1", std::nullopt, 5},
         search::FoundAnswer("1", "ACAFRAO", "100", ""),
         Shown("ACAFRAO", "1", "0,005 kg x R$ 1,00/kg", 5)},
        {"ThousandsInThePricePerKilo", WeighedLabel{"LABEL", "1", std::nullopt, 2000},
         search::FoundAnswer("1", "CAVIAR", "123456", ""),
         Shown("CAVIAR", "246912", "2,000 kg x R$ 1.234,56/kg", 2000)},
        {"PricePerKiloNotANumberLeavesNoPrice", weight,
         search::FoundAnswer("1", "QUEIJO", "consulte", "NOTA"), Shown("QUEIJO", "", "NOTA", 1250)},
        {"ActivePromotionPricesTheKilo", weight, Promoted(cheese, "2990", "2026-12-31"),
         Shown("QUEIJO", "3738", "1,250 kg x R$ 29,90/kg", 1250)},
        {"EndedPromotionDoesNot", weight, Promoted(cheese, "2990", "2026-12-17"),
         Shown("QUEIJO", "4988", "1,250 kg x R$ 39,90/kg", 1250)},
        {"NotFoundPriceLabel", price, search::NotFoundAnswer("12345"),
         Shown("Produto pesado", "4988", "", {})},
        {"NotFoundWeightLabel", weight, search::NotFoundAnswer("12345"),
         Shown("Produto pesado", "", "1,250 kg", 1250)},
    };
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(search::WeighedAnswer(c.label, c.item, today, texts), c.shown) << c.name;
    }
}

TEST(WeighedAnswer, AFailureOrNoSearchProgramPassesThroughUnderTheLabelsCode) {
    const WeighedLabel label{"2123450049882", "12345", 4988, std::nullopt};
    const search::WeighedTexts texts{"R$", "Produto pesado"};
    for (const search::Answer& item :
         {search::FailureAnswer("12345", search::TableFailureText), search::OfflineAnswer("12345"),
          search::NotConfiguredAnswer()}) {
        // Only the code differs from the item's answer, so the label's 4988 must not appear beside
        // a failure.
        search::Answer expected = item;
        expected.code = label.code;
        EXPECT_EQ(search::WeighedAnswer(label, item, QDate(2026, 1, 1), texts), expected);
    }
}

// Grams are split at a thousand and the rest is padded to three digits: 5 becomes 0 and 005.
TEST(KilogramText, ThreeDecimals) {
    EXPECT_EQ(search::KilogramText(0), "0,000 kg");
    EXPECT_EQ(search::KilogramText(5), "0,005 kg");
    EXPECT_EQ(search::KilogramText(1250), "1,250 kg");
    EXPECT_EQ(search::KilogramText(99999), "99,999 kg");
}

} // namespace
