// The found screen's field split (FoundScreenFields) and FormatPrice.
// Input: one byte of line length (signed), then answer NUL currency.

#include "FuzzSupport.h"
#include "screens/ScreenFields.h"
#include "terminal/AnswerFormat.h"

#include <algorithm>

namespace {

// FormatPrice: a text of 1 to 10 characters without "." or "," comes back with ","
// before its last two characters (padded with "0" to three) and "." between the groups
// of three before it, its own characters unchanged and in order; any other comes back as
// it is.
void CheckPrice(const std::string& price) {
    const std::string formatted = answer_format::FormatPrice(price);
    if (price.empty() || price.size() > 10 || price.find_first_of(".,") != price.npos) {
        FUZZ_CHECK(formatted == price);
        return;
    }
    const std::string padded = std::string(price.size() < 3 ? 3 - price.size() : 0, '0') + price;
    std::string expected = padded.substr(0, padded.size() - 2);
    for (std::size_t at = expected.size(); at > 3; at -= 3) {
        expected.insert(at - 3, 1, '.');
    }
    expected += "," + padded.substr(padded.size() - 2);
    FUZZ_CHECK(formatted == expected);
}

void CheckFields(std::string_view answer, int lineLength, std::string_view currency) {
    const std::string fields =
        answer_format::FoundScreenFields(search::FoundFromFields(answer), lineLength, currency);
    // With no "]" in the texts, the fields read back as 00, 01, then 02 and 03 together,
    // then 04; line 1 fits the line length and line 2 is at most 15 characters.
    if (answer.find(']') != answer.npos || currency.find(']') != currency.npos) {
        return;
    }
    std::vector<std::pair<int, std::string>> read;
    screens::ForEachField(fields, [&](int number, std::string_view text) {
        read.emplace_back(number, std::string(text));
    });
    FUZZ_CHECK(read.size() == 3 || read.size() == 5);
    FUZZ_CHECK(read[0].first == 0 && read[1].first == 1 && read.back().first == 4);
    if (read.size() == 5) {
        FUZZ_CHECK(read[2].first == 2 && read[3].first == 3 && read[2].second == currency);
        FUZZ_CHECK(!read[3].second.empty());
    }
    FUZZ_CHECK(read[0].second.size() <= static_cast<std::size_t>(std::max(lineLength, 0)));
    FUZZ_CHECK(read[1].second.size() <= 15);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int lineLength = static_cast<signed char>(data[0]);
    const std::vector<std::string_view> parts = fuzz::Split(fuzz::Bytes(data + 1, size - 1), 2);
    CheckFields(parts[0], lineLength, parts[1]);
    CheckPrice(std::string(parts[0]));
    CheckPrice(std::string(parts[1]));
    return 0;
}
