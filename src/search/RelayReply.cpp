/*
 * Converts between the relay's semicolon-separated text and the program's own types:
 * ParseRelayReply reads a reply into a slot and an answer, RelayRequest writes the request.
 */
#include "search/RelayReply.h"

namespace search {

std::optional<RelayAnswer> ParseRelayReply(std::string_view reply) {
    const std::size_t end = reply.find(';');
    if (end == std::string_view::npos || end == 0) {
        return std::nullopt;
    }
    int slot = 0;
    for (const char digit : reply.substr(0, end)) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        slot = slot * 10 + (digit - '0');
        // Tested after each digit, so slot never passes 319 (31 * 10 + 9). Leading zeros are
        // accepted: "007" is slot 7.
        if (slot > 31) {
            return std::nullopt; // also keeps a long run of digits from overflowing
        }
    }
    std::string_view rest = reply.substr(end + 1);
    // The calls share rest, so their order is the order of the fields.
    const std::string_view code = TakeField(rest);
    const std::string_view description = TakeField(rest);
    const std::string_view price = TakeField(rest);
    const std::string_view note = TakeField(rest);
    // The code plays no part in this test: "5;789;;;;" is a not-found answer for 789 in slot 5.
    if (description.empty() && price.empty() && note.empty()) {
        return RelayAnswer{slot, NotFoundAnswer(std::string(code))};
    }
    return RelayAnswer{slot, FoundAnswer(std::string(code), std::string(description),
                                         std::string(price), std::string(note))};
}

std::string RelayRequest(int slot, std::string_view code) {
    return std::to_string(slot) + ";" + std::string(code);
}

} // namespace search
