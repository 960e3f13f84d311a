#include "terminal/AnswerFormat.h"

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
    std::string line1(description);
    std::string line2;
    const std::size_t n = numCaractereLinha > 0 ? static_cast<std::size_t>(numCaractereLinha) : 0;
    if (!(numCaractereLinha >= 0 && description.size() <= n)) {
        line1 = std::string(description.substr(0, n));
        line2 = std::string(description.substr(n));
        while (!line1.empty() && line1.back() != ' ' && !line2.empty() && line2.front() != ' ') {
            line2.insert(line2.begin(), line1.back());
            line1.pop_back();
        }
    }
    const std::string first(trim(line1));
    const std::string second(trim(std::string_view(line2).substr(0, 15)));

    std::string out = "[00," + first + "];[01," + second + "];";
    if (!formatted.empty()) {
        out += "[02," + std::string(moeda) + "];[03," + formatted + "];";
    }
    out += "[04," + std::string(note) + "];";
    return out;
}

} // namespace answer_format
