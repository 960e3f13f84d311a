#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int MaxTerminals = 32;
// The answer of every slot search that finds nothing; never a valid index.
inline constexpr int NoSlot = 32;
inline constexpr const char* EntryMaskDigits = "99999999999999";

// One slot of the terminal table. A terminal is known only by the remote IPv4 address of
// its connection; a slot taken by an address keeps it until the program ends.
struct TTerminal {
    std::string Address;     // dotted IPv4 text; empty = free slot
    std::uint8_t Number = 0; // own index once taken; NoSlot when free (after a reset)
};

// The terminal table with the per-slot arrays of code entry and display timing.
struct TerminalTable {
    std::array<TTerminal, MaxTerminals> Terminals{};

    std::array<std::string, MaxTerminals> EntryText{};
    std::array<bool, MaxTerminals> EntryActive{};
    std::array<std::string, MaxTerminals> EntryMask{};
    std::array<std::int32_t, MaxTerminals> EntryCursor{};  // 1-based, length of EntryText + 1
    std::array<std::int32_t, MaxTerminals> EntryState{};   // 0 start an entry, 1 collecting
    std::array<std::uint8_t, MaxTerminals> DisplayTimer{}; // ticks to the next standby step
    std::array<std::int32_t, MaxTerminals> StandbyScreen{};

    // Index 0..5 into the built-in standby texts, shared by every slot; never reset.
    std::uint8_t StandbyTextIndex = 0;

    // First slot whose address equals address exactly; an empty address never matches.
    int FindSlot(const std::string& address) const;
    // Lowest free slot, or NoSlot when all are taken.
    int FirstFreeSlot() const;
};
