// The reply handler of the external search: any bytes of one read.

#include "FuzzSupport.h"
#include "search/RelayReply.h"

#include <algorithm>

namespace {

// Fields closed by ";"; once one has no ";", it and every later one are empty.
std::vector<std::string_view> Fields(std::string_view reply, std::size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() < count) {
        const std::size_t end = reply.find(';');
        // The unclosed tail is dropped, not kept as a field: "5;789;Milk" gives "5" and "789",
        // then three empty fields.
        if (end == reply.npos) {
            break;
        }
        fields.push_back(reply.substr(0, end));
        reply.remove_prefix(end + 1);
    }
    fields.resize(count);
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply = fuzz::Bytes(data, size);
    const std::optional<search::RelayAnswer> answer = search::ParseRelayReply(reply);
    const std::vector<std::string_view> fields = Fields(reply, 5);

    // The slot: decimal digits only, 0 to 31 whatever the leading zeros.
    const std::string_view slot = reply.substr(0, reply.find(';'));
    // Without any ";", slot above is the whole reply, so the separator is tested on its own: "12"
    // alone is no slot.
    const bool digits = reply.find(';') != reply.npos && !slot.empty() &&
                        slot.find_first_not_of("0123456789") == slot.npos;
    // For "000" or an empty slot the search returns npos; the min turns it into the size, since
    // substr throws on a start past the end.
    std::string_view significant = slot.substr(std::min(slot.find_first_not_of('0'), slot.size()));
    // The two-digit limit keeps std::stoi from overflowing on a long run of digits. "007" gives 7,
    // "000" gives 0, and "123" gives 99, which stands for no valid slot.
    const int number = digits && significant.size() <= 2
                           ? (significant.empty() ? 0 : std::stoi(std::string(significant)))
                           : 99;
    FUZZ_CHECK(answer.has_value() == (number <= 31));
    if (!answer) {
        return 0;
    }
    FUZZ_CHECK(answer->slot == number);
    FUZZ_CHECK(answer->answer.code == fields[1]);
    // The code plays no part in the outcome: "3;789;;;;" is not found, while one non-empty field
    // among these three makes it found.
    if (fields[2].empty() && fields[3].empty() && fields[4].empty()) {
        FUZZ_CHECK(answer->answer.outcome == search::Outcome::NotFound);
        FUZZ_CHECK(search::AnswerString(answer->answer).empty());
    } else {
        FUZZ_CHECK(answer->answer.outcome == search::Outcome::Found);
        FUZZ_CHECK(search::AnswerString(answer->answer) ==
                   std::string(fields[1]) + ";" + std::string(fields[2]) + ";" +
                       std::string(fields[3]) + ";" + std::string(fields[4]) + ";");
    }
    // The request carries the parsed number, so a reply starting "007;12;" corresponds to "7;12",
    // with no closing ";".
    FUZZ_CHECK(search::RelayRequest(answer->slot, fields[1]) ==
               std::to_string(answer->slot) + ";" + std::string(fields[1]));
    return 0;
}
