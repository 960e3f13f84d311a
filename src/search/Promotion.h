#pragma once

#include "search/Answer.h"

#include <QDate>
#include <optional>
#include <string>
#include <string_view>

// Whether an answer's promotion holds on a day, and the price it shows then.
namespace search {

// A price text as whole cents: digits alone are cents ("998"); digits with one "," or "."
// before one or two digits are an amount of the currency ("9,98", "9.9", "10,00"), and
// dots before a decimal comma group thousands ("1.234,56").
// Blanks around it are dropped. Anything else (empty, a sign, letters, three decimals,
// more than 15 digits before the mark or 17 without one) is no price: nullopt.
std::optional<long long> PriceCents(std::string_view price);

// A last day as the table writes it, "YYYY-MM-DD" exactly (ten characters, a real date);
// anything else gives an invalid date.
QDate PromotionLastDay(std::string_view text);

// The price an answer shows on day `today` (the machine's local date).
struct PriceInForce {
    std::string price;      // the price to show: the promotion's while it holds
    std::string regular;    // the regular price while a promotion holds, else empty
    QDate lastDay;          // the promotion's last day while it holds, else invalid
    bool promotion = false; // a promotion holds
};

// A promotion holds while today is on or before its last day (to the end of that day), and
// only when its price and last day are both given and valid, both prices read as cents
// (PriceCents) and the promotion's is lower than the regular one. A promotion that does not
// hold, for whatever reason, leaves the regular price alone, as an answer without one.
PriceInForce PriceOn(const Answer& answer, const QDate& today);

} // namespace search
