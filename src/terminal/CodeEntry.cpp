/*
 * Collects key bytes into a slot's code under a mask, keeping all progress in the TerminalTable.
 * StartEntry must run before EntryKey, which ignores bytes while no entry is active. While one is,
 * the 1-based cursor stays one past the text length, so it also names the mask letter for the next
 * key.
 */
#include "terminal/CodeEntry.h"

namespace code_entry {

void StartEntry(TerminalTable& t, int slot, const std::string& mask) {
    if (t.EntryActive[slot]) {
        return;
    }
    t.EntryActive[slot] = true;
    t.EntryCursor[slot] = 1;
    t.EntryMask[slot] = mask;
    t.EntryText[slot].clear();
}

bool EntryKey(TerminalTable& t, int slot, unsigned char key) {
    if (!t.EntryActive[slot] || key == 0) {
        return false;
    }
    std::string& text = t.EntryText[slot];
    std::int32_t& cursor = t.EntryCursor[slot];
    switch (key) {
    case 13:
        t.EntryActive[slot] = false;
        return true;
    case 127:
        if (cursor == 1) {
            text.assign(1, static_cast<char>(127));
            t.EntryActive[slot] = false;
            return true;
        }
        cursor = 1;
        text.clear();
        return false;
    case 8:
        if (cursor <= 1) {
            return false;
        }
        --cursor;
        // With three characters the cursor was 4; it drops to 3 and two characters remain.
        text.resize(static_cast<std::size_t>(cursor - 1));
        return false;
    default:
        break;
    }
    const std::string& mask = t.EntryMask[slot];
    if (cursor < 1 || static_cast<std::size_t>(cursor) > mask.size()) {
        return false;
    }
    const char letter = mask[static_cast<std::size_t>(cursor - 1)];
    const bool accepted = letter == 'X' || (letter == '9' && key >= '0' && key <= '9') ||
                          (letter == 'A' && key >= 'A' && key <= 'Z');
    if (letter != 'X' && letter != '9' && letter != 'A') {
        return false;
    }
    if (accepted) {
        text.push_back(static_cast<char>(key));
        ++cursor;
    }
    // The last accepted letter completes the entry without key 13: a 3-letter mask ends at cursor
    // 4.
    if (static_cast<std::size_t>(cursor) == mask.size() + 1) {
        t.EntryActive[slot] = false;
        return true;
    }
    return false;
}

} // namespace code_entry
