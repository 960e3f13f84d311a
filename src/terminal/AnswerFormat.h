#pragma once

#include "search/Answer.h"

#include <QDate>
#include <string>
#include <string_view>

// Turns an answer into the screen fields of the found screen: the description on two lines, the
// currency and the formatted price (only when there is a price) and the note.
namespace answer_format {

// Cents as "1.234,56": "," before the last two digits and "." between thousands for 1 to
// 10 characters; a text holding "." or ",", an empty one, or one of 11 or more characters
// comes back unchanged. Other characters are cut up by the same positions.
std::string FormatPrice(std::string price);

// Field numbers of the found screen.
inline constexpr int RegularPriceField = 5; // the regular price beside a promotion's
inline constexpr int LastDayField = 6;      // the promotion's last day

// The texts around the promotion's fields, "%s" standing for the value: "De %s" (the
// currency and the regular price) and "at\xe9 %s" (the last day, DD/MM).
struct PromotionTexts {
    std::string regularPrice = "De %s";
    std::string until = "at\xe9 %s";
    // The found screen draws the note on the line of the promotion's fields (the default
    // screen does): while a promotion holds, the note is left out there.
    bool noteGivesWay = false;
};

// Screen fields of the found screen for answer (the code is not shown). While the answer's
// promotion holds on today, the price field shows the promotion's price, and fields 05 and
// 06 the regular price and the last day (and the note is empty when texts.noteGivesWay);
// otherwise neither field is there, as for an answer without a promotion.
std::string FoundScreenFields(const search::Answer& answer, int numCaractereLinha,
                              std::string_view moeda, const QDate& today = {},
                              const PromotionTexts& texts = {});

// text with its first "%s" replaced by value (text itself when it has none).
std::string Filled(std::string_view text, std::string_view value);

} // namespace answer_format
