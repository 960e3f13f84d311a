/*
 * Builds the bracketed field string that fills the found screen from a search answer.
 * FoundScreenFields asks PriceOn which price holds today, formats it through ShownPrice and
 * FormatPrice, splits the description over two lines and appends the fields in rising number
 * order. Fields 02 and 03 depend on a price being left after trimming, 05 and 06 on a promotion in
 * force. The functions keep no state.
 */
#include "terminal/AnswerFormat.h"

#include "search/Promotion.h"

#include <algorithm>
#include <cstddef>

namespace answer_format {
namespace {

// Trimming drops bytes 0 to 32 (blanks and control characters) at both ends.
std::string_view trim(std::string_view s) {
    // The cast matters where char is signed: accented Windows-1252 bytes would be negative there,
    // count as 32 or less and be trimmed away.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) {
        s.remove_suffix(1);
    }
    return s;
}

// Inserts c so that it stands at 1-based position k.
void insertAt(std::string& s, std::size_t k, char c) {
    s.insert(k - 1, 1, c);
}

} // namespace

std::string FormatPrice(std::string p) {
    if (p.find_first_of(".,") != std::string::npos) {
        return p;
    }
    switch (p.size()) {
    case 1:
        return "0,0" + p;
    case 2:
        return "0," + p;
    case 3:
        insertAt(p, 2, ',');
        return p;
    case 4:
    case 5:
        break;
    case 6:
        insertAt(p, 2, '.');
        break;
    case 7:
        insertAt(p, 3, '.');
        break;
    case 8:
        insertAt(p, 4, '.');
        break;
    // Positions count the separators already inserted: "123456789" becomes "1.23456789", then
    // "1.234.56789", and the shared step at the end makes it "1.234.567,89".
    case 9:
        insertAt(p, 2, '.');
        insertAt(p, 6, '.');
        break;
    case 10:
        insertAt(p, 3, '.');
        insertAt(p, 7, '.');
        break;
    default: // empty, or 11 characters and more
        return p;
    }
    insertAt(p, p.size() - 1, ',');
    return p;
}

namespace {

// A price as the found screen shows it: trimmed, leading zeros dropped (a "0" kept before
// ","), then FormatPrice.
std::string ShownPrice(std::string_view price) {
    price = trim(price);
    // "000150" becomes "150" and is shown as "1,50"; a price of zeros alone becomes empty, so the
    // found screen then has no price fields.
    while (!price.empty() && price.front() == '0') {
        price.remove_prefix(1);
    }
    return FormatPrice(!price.empty() && price.front() == ',' ? "0" + std::string(price)
                                                              : std::string(price));
}

} // namespace

std::string Filled(std::string_view text, std::string_view value) {
    const std::size_t at = text.find("%s");
    if (at == std::string_view::npos) {
        return std::string(text);
    }
    // The value goes in as it is, and a later "%s" stays in the text.
    return std::string(text.substr(0, at)) + std::string(value) + std::string(text.substr(at + 2));
}

std::string FoundScreenFields(const search::Answer& answer, int numCaractereLinha,
                              std::string_view moeda, const QDate& today,
                              const PromotionTexts& texts) {
    const std::string_view description = trim(answer.description);
    const search::PriceInForce inForce = search::PriceOn(answer, today);
    const std::string_view note =
        inForce.promotion && texts.noteGivesWay ? std::string_view() : trim(answer.note);
    const std::string formatted = ShownPrice(inForce.price);

    // A word cut by the line limit moves whole to line 2; with no space before the cut,
    // the whole description goes to line 2.
    std::size_t cut = description.size();
    const std::size_t n = numCaractereLinha > 0 ? static_cast<std::size_t>(numCaractereLinha) : 0;
    if (!(numCaractereLinha >= 0 && description.size() <= n)) {
        cut = std::min(n, description.size());
        // Steps back to a word boundary. "ARROZ BRANCO" with limit 8 first cuts between "BR" and
        // "ANCO", then moves to 6, giving "ARROZ" and "BRANCO".
        while (cut > 0 && description[cut - 1] != ' ' && cut < description.size() &&
               description[cut] != ' ') {
            --cut;
        }
    }
    const std::string_view first = trim(description.substr(0, cut));
    const std::string_view second = trim(description.substr(cut).substr(0, 15));

    std::string out;
    out.reserve(40 + first.size() + second.size() + moeda.size() + formatted.size() + note.size());
    out.append("[00,").append(first).append("];[01,").append(second).append("];");
    if (!formatted.empty()) {
        out.append("[02,").append(moeda).append("];[03,").append(formatted).append("];");
    }
    // The note field is written even when empty, unlike the price fields.
    out.append("[04,").append(note).append("];");
    ;
    if (inForce.promotion) {
        const std::string regular =
            Filled(texts.regularPrice, std::string(moeda) + " " + ShownPrice(inForce.regular));
        const std::string until =
            Filled(texts.until, inForce.lastDay.toString(QStringLiteral("dd/MM")).toStdString());
        out += "[05," + regular + "];[06," + until + "];";
    }
    return out;
}

} // namespace answer_format
