/*
 * Decides which price an answer shows on a given day. PriceOn reads the last day with
 * PromotionLastDay and both prices with PriceCents, compares them as whole cents, and hands back
 * the price texts rather than the numbers.
 */
#include "search/Promotion.h"

#include "search/DigitText.h"

#include <cstddef>
#include <string>

namespace search {
namespace {

// Expects digits alone and few enough for long long; callers check both first. Empty text gives 0.
long long wholeOf(std::string_view digits) {
    long long value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<long long> PriceCents(std::string_view written) {
    written = Trimmed(written);
    // "1.234,56": the dots before a decimal comma only group the thousands.
    std::string price(written);
    // "1.234,56" becomes "1234,56" here and 123456 cents below. Without a comma the dots stay, so
    // "1.234" is refused for its three decimals.
    if (const std::size_t comma = price.find(','); comma != std::string::npos) {
        std::string units = price.substr(0, comma);
        std::erase(units, '.');
        price = units + price.substr(comma);
    }
    const std::size_t mark = price.find_first_of(",.");
    if (mark == std::string_view::npos) {
        // At most 17 digits: far below the range of long long.
        if (!AllDigits(price) || price.size() > 17) {
            return std::nullopt;
        }
        return wholeOf(price);
    }
    const std::string_view units = std::string_view(price).substr(0, mark);
    const std::string_view fraction = std::string_view(price).substr(mark + 1);
    // Fifteen digits of units times 100 still fit easily in long long.
    if (!AllDigits(units) || units.size() > 15 || !AllDigits(fraction) || fraction.size() > 2) {
        return std::nullopt;
    }
    // A lone decimal digit counts tenths: "9,9" is 9 * 100 + 90 = 990 cents.
    const long long cents = fraction.size() == 1 ? wholeOf(fraction) * 10 : wholeOf(fraction);
    return wholeOf(units) * 100 + cents;
}

QDate PromotionLastDay(std::string_view text) {
    text = Trimmed(text);
    // The length is tested first, so the fixed positions read after it exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text.substr(0, 4)) ||
        !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) {
        return {};
    }
    // QDate refuses a day the month does not have (2026-02-30), and gives an invalid date.
    return QDate(static_cast<int>(wholeOf(text.substr(0, 4))),
                 static_cast<int>(wholeOf(text.substr(5, 2))),
                 static_cast<int>(wholeOf(text.substr(8, 2))));
}

PriceInForce PriceOn(const Answer& answer, const QDate& today) {
    PriceInForce shown;
    shown.price = answer.price;
    if (answer.promotionPrice.empty()) {
        return shown;
    }
    const QDate lastDay = PromotionLastDay(answer.promotionLastDay);
    const std::optional<long long> promotion = PriceCents(answer.promotionPrice);
    const std::optional<long long> regular = PriceCents(answer.price);
    // Both prices are known to be present before they are dereferenced. Equal prices count as no
    // promotion.
    if (!lastDay.isValid() || !today.isValid() || today > lastDay || !promotion || !regular ||
        *promotion >= *regular) {
        return shown;
    }
    // Replaces the regular price set at the top, which the early returns leave in place.
    shown.price = std::string(Trimmed(answer.promotionPrice));
    shown.regular = answer.price;
    shown.lastDay = lastDay;
    shown.promotion = true;
    return shown;
}

} // namespace search
