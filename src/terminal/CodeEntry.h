#pragma once

#include "terminal/TerminalTable.h"

#include <string>

// The per-slot masked entry that collects a terminal's key bytes into a product code.
// Mask letters: "X" any byte, "9" a digit, "A" a capital letter. Control keys, whatever
// the mask: 0 no key, 13 completes with what was typed, 127 completes with the code
// made of byte 127 when nothing is typed and otherwise erases everything, 8 erases the
// last character.
namespace code_entry {

// Starts an entry with mask unless one is already in progress.
void StartEntry(TerminalTable& table, int slot, const std::string& mask);

// Feeds one byte; true when the entry has just completed (the code is in EntryText).
bool EntryKey(TerminalTable& table, int slot, unsigned char key);

} // namespace code_entry
