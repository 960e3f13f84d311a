/*
 * Reads the labels of weighed goods and composes the answer shown for them. ReadWeighedCodes
 * checks the configured prefixes and layout, and DecodeWeighed relies on that result to split a
 * 13-digit code by position; WeighedLabelOf chains the two. The caller looks up the item under the
 * codes from ItemCodes and passes the outcome to WeighedAnswer, which joins it with the label.
 * Amounts are whole cents and grams throughout, and nothing is kept between calls.
 */
#include "search/WeighedCode.h"

#include "search/DigitText.h"
#include "search/Promotion.h"

#include <climits>
#include <cstddef>

namespace search {
namespace {

constexpr std::size_t LabelDigits = 13;

std::optional<WeighedCodes> refuse(std::string* problem, std::string why) {
    if (problem != nullptr) {
        *problem = std::move(why);
    }
    return std::nullopt;
}

// The digits of code at the places where layout has letter, left to right, as a number.
std::optional<long long> numberAt(std::string_view code, std::string_view layout, char letter) {
    // Stays nullopt until the letter is met, so a layout without it differs from digits that are
    // all zero, which give 0. The code must be all digits and as long as the layout.
    std::optional<long long> value;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == letter) {
            value = value.value_or(0) * 10 + (code[i] - '0');
        }
    }
    return value;
}

// Cents as the found screen writes a price: "9,98", "1.234,50".
std::string Money(long long cents) {
    std::string units = std::to_string(cents / 100);
    // Points go in from the right, in steps of three: 1234567 cents has units "12345", which
    // becomes "12.345", and the result is "12.345,67".
    for (std::size_t at = units.size(); at > 3; at -= 3) {
        units.insert(at - 3, 1, '.');
    }
    const long long rest = cents % 100;
    return units + "," + (rest < 10 ? "0" : "") + std::to_string(rest);
}

} // namespace

std::optional<WeighedCodes> ReadWeighedCodes(bool active, std::string_view prefixes,
                                             std::string_view layout, std::string* problem) {
    // Clearing first lets the caller tell the two kinds of nullopt apart: an empty problem means
    // switched off, a filled one means refused.
    if (problem != nullptr) {
        problem->clear();
    }
    if (!active) {
        return std::nullopt;
    }
    WeighedCodes codes;
    std::string_view rest = prefixes;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view prefix = Trimmed(rest.substr(0, comma));
        // At most 12 digits, because the 13th is the check digit and cannot mark a label.
        if (!AllDigits(prefix) || prefix.size() > LabelDigits - 1) {
            return refuse(problem, "Prefixos=" + std::string(prefixes) +
                                       " is no list of leading digits (such as 2 or 20,21)");
        }
        codes.prefixes.emplace_back(prefix);
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    const std::string_view written = Trimmed(layout);
    for (const char c : written) {
        codes.layout.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    const std::string& l = codes.layout;
    const auto bad = [&](const char* why) {
        return refuse(problem, "Layout=" + std::string(written) + " " + why);
    };
    if (l.size() != LabelDigits) {
        return bad("is not 13 letters, one per digit of the label");
    }
    if (l.find_first_not_of("0123456789CPWXD") != std::string::npos) {
        return bad("has a letter other than C, P, W, X, D and the prefix digits");
    }
    // The length is already known to be 13, so a first D at index 12 is also the only one.
    // "2CCCCDPPPPPXD" has its first D at index 5 and is refused.
    if (l.find('D') != LabelDigits - 1 || l.find('D', LabelDigits - 1) != LabelDigits - 1) {
        return bad("must end with the check digit D, and have no other D");
    }
    if (l.find('C') == std::string::npos) {
        return bad("has no C for the item code");
    }
    if (l.find_first_of("PW") == std::string::npos) {
        return bad("has neither P (price) nor W (weight)");
    }
    return codes;
}

bool Ean13CheckDigitOk(std::string_view code) {
    if (code.size() != LabelDigits || !AllDigits(code)) {
        return false;
    }
    int sum = 0;
    // Weights alternate 1 and 3 from the left. For 2123450099801 the sum is 25 + 3 * 18 = 79, and
    // 10 - 9 gives the last digit, 1. The outer % 10 turns the 10 of a sum ending in 0 into 0.
    for (std::size_t i = 0; i + 1 < LabelDigits; ++i) {
        sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return (10 - sum % 10) % 10 == code[LabelDigits - 1] - '0';
}

// The check digit test comes first because it also proves 13 digits, which the indexing and digit
// arithmetic below need. The layout must come from ReadWeighedCodes for the same reason. With
// layout "2CCCCCPPPPPXD", 2123450099801 gives item "12345", 998 cents and no grams.
std::optional<WeighedLabel> DecodeWeighed(std::string_view code, const WeighedCodes& codes) {
    if (!Ean13CheckDigitOk(code)) {
        return std::nullopt;
    }
    bool marked = false;
    for (const std::string& prefix : codes.prefixes) {
        marked = marked || code.substr(0, prefix.size()) == prefix;
    }
    if (!marked) {
        return std::nullopt;
    }
    WeighedLabel label;
    label.code = std::string(code);
    for (std::size_t i = 0; i < LabelDigits; ++i) {
        if (codes.layout[i] == 'C') {
            label.item.push_back(code[i]);
        }
    }
    label.cents = numberAt(code, codes.layout, 'P');
    label.grams = numberAt(code, codes.layout, 'W');
    return label;
}

std::optional<WeighedLabel> WeighedLabelOf(const Settings& settings, std::string_view code) {
    // The length test spares ordinary codes the parsing of the settings.
    if (!settings.BalancaAtivo || code.size() != LabelDigits) {
        return std::nullopt;
    }
    const std::optional<WeighedCodes> codes = ReadWeighedCodes(
        settings.BalancaAtivo, settings.BalancaPrefixos, settings.BalancaLayout, nullptr);
    return codes ? DecodeWeighed(code, *codes) : std::nullopt;
}

std::vector<std::string> ItemCodes(std::string_view item) {
    std::vector<std::string> codes{std::string(item)};
    std::string_view plain = item;
    // The last character is kept even when it is a zero: "00123" is tried as "00123" and "123",
    // "00000" as "00000" and "0".
    while (plain.size() > 1 && plain.front() == '0') {
        plain.remove_prefix(1);
    }
    if (plain != item) {
        codes.emplace_back(plain);
    }
    return codes;
}

// Takes grams of zero or more, as decoded labels give them. The remainder is padded to three
// digits, so 50 gives "0,050 kg".
std::string KilogramText(long long grams) {
    const long long rest = grams % 1000;
    std::string decimals = std::to_string(rest);
    decimals.insert(0, 3 - decimals.size(), '0');
    return std::to_string(grams / 1000) + "," + decimals + " kg";
}

Answer WeighedAnswer(const WeighedLabel& label, const Answer& item, const QDate& today,
                     const WeighedTexts& texts) {
    Answer answer;
    // Neither found nor not found: the label's price must not hide a failed search, so the item's
    // outcome goes through.
    if (item.outcome != Outcome::Found && item.outcome != Outcome::NotFound) {
        answer = item;
        answer.code = label.code;
        answer.grams = label.grams;
        return answer;
    }
    answer.code = label.code;
    answer.outcome = Outcome::Found;
    answer.grams = label.grams;
    const std::string weight = label.grams ? KilogramText(*label.grams) : std::string();
    if (item.outcome == Outcome::NotFound) {
        answer.description = texts.weighedItem;
        // A layout with weight only leaves the price empty here, as there is no price per kilo to
        // multiply.
        answer.price = label.cents ? std::to_string(*label.cents) : std::string();
        answer.note = weight;
        return answer;
    }
    answer.description = item.description;
    answer.note = item.note;
    // The price per kilo in force today: a promotion of the item holds for its kilo too.
    const std::optional<long long> perKilo = PriceCents(PriceOn(item, today).price);
    // A total printed on the label wins over a computed one, even when the layout carries the
    // weight too.
    if (label.cents) {
        answer.price = std::to_string(*label.cents);
    } else if (label.grams && perKilo &&
               (*label.grams == 0 || *perKilo <= (LLONG_MAX - 500) / *label.grams)) {
        // Adding 500 before the division rounds half up: 1250 g at 998 cents is 1247500, plus 500
        // is 1248000, giving 1248. The condition above keeps the product and the 500 within long
        // long, without dividing by zero grams; if they do not fit, the price stays empty.
        answer.price = std::to_string((*label.grams * *perKilo + 500) / 1000);
    }
    if (label.grams && perKilo) {
        answer.note = weight + " x " + texts.currency + " " + Money(*perKilo) + "/kg";
    }
    return answer;
}

} // namespace search
