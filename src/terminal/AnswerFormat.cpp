#include "terminal/AnswerFormat.h"

#include <algorithm>
#include <cstddef>

namespace answer_format {
namespace {

// Trimming drops bytes 0 to 32 (blanks and control characters) at both ends.
std::string_view trim(std::string_view s) {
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

std::string FoundScreenFields(const search::Answer& answer, int numCaractereLinha,
                              std::string_view moeda) {
    const std::string_view description = trim(answer.description);
    std::string_view price = trim(answer.price);
    const std::string_view note = trim(answer.note);

    while (!price.empty() && price.front() == '0') {
        price.remove_prefix(1);
    }
    const std::string formatted = FormatPrice(
        !price.empty() && price.front() == ',' ? "0" + std::string(price) : std::string(price));

    // A word cut by the line limit moves whole to line 2; with no space before the cut,
    // the whole description goes to line 2.
    std::size_t cut = description.size();
    const std::size_t n = numCaractereLinha > 0 ? static_cast<std::size_t>(numCaractereLinha) : 0;
    if (!(numCaractereLinha >= 0 && description.size() <= n)) {
        cut = std::min(n, description.size());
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
    out.append("[04,").append(note).append("];");
    return out;
}

} // namespace answer_format
