// The code entry of one slot fed any key stream. While an entry runs, its cursor is the
// length of its text + 1 and the text never outgrows the mask, each character fitting
// its mask letter; a completed entry starts again, as the dispatcher does.
// Input: one byte choosing the mask, then the keys.

#include "FuzzSupport.h"
#include "terminal/CodeEntry.h"
#include "terminal/TerminalTable.h"

#include <memory>

namespace {

bool Fits(char letter, unsigned char key) {
    return letter == 'X' || (letter == '9' && key >= '0' && key <= '9') ||
           (letter == 'A' && key >= 'A' && key <= 'Z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string masks[] = {EntryMaskDigits, EntryMaskDigits, "XXXXXX", "A9X9A", "9", ""};
    const std::string& mask = masks[data[0] % std::size(masks)];
    static auto table = std::make_unique<TerminalTable>();
    const int slot = data[0] % MaxTerminals;
    table->EntryActive[static_cast<std::size_t>(slot)] = false;

    const auto at = static_cast<std::size_t>(slot);
    code_entry::StartEntry(*table, slot, mask);
    for (std::size_t i = 1; i < size; ++i) {
        const std::string previous = table->EntryText[at];
        const bool done = code_entry::EntryKey(*table, slot, data[i]);
        const std::string& text = table->EntryText[at];
        if (done) {
            FUZZ_CHECK(!table->EntryActive[at]);
            // 127 on an empty entry completes with the code made of byte 127 alone.
            FUZZ_CHECK(text.size() <= mask.size() || text == "\x7f");
            code_entry::StartEntry(*table, slot, mask);
            FUZZ_CHECK(table->EntryText[at].empty() && table->EntryCursor[at] == 1);
            continue;
        }
        FUZZ_CHECK(table->EntryActive[at]);
        FUZZ_CHECK(table->EntryCursor[at] == static_cast<std::int32_t>(text.size()) + 1);
        FUZZ_CHECK(text.size() <= mask.size());
        for (std::size_t k = 0; k < text.size(); ++k) {
            FUZZ_CHECK(Fits(mask[k], static_cast<unsigned char>(text[k])));
        }
        // A key adds at most itself, or takes away.
        FUZZ_CHECK(text.size() <= previous.size() + 1);
        if (text.size() == previous.size() + 1) {
            FUZZ_CHECK(text.compare(0, previous.size(), previous) == 0);
            FUZZ_CHECK(static_cast<unsigned char>(text.back()) == data[i]);
        }
    }
    return 0;
}
