/*
 * Both searches walk the fixed slot array from index 0, so the lowest match wins; a miss gives
 * NoSlot, 32, one past the last index 31.
 */
#include "terminal/TerminalTable.h"

int TerminalTable::FindSlot(const std::string& address) const {
    // Free slots hold an empty address, so an empty text would otherwise find the first free slot.
    if (address.empty()) {
        return NoSlot;
    }
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        if (Terminals[slot].Address == address) {
            return slot;
        }
    }
    return NoSlot;
}

int TerminalTable::FirstFreeSlot() const {
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        if (Terminals[slot].Address.empty()) {
            return slot;
        }
    }
    return NoSlot;
}
