/*
 * Checks the terminal slots, first through lookups on a bare table, then through the service's
 * ResetSlots, with its table reached by reference. A slot is free while its address is empty, so
 * writing Address alone takes it.
 */
#include "support/TestService.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalTable, FindSlotAndFirstFreeSlot) {
    TerminalTable table;
    EXPECT_EQ(table.FindSlot(""), NoSlot) << "free slots never match an empty address";
    EXPECT_EQ(table.FirstFreeSlot(), 0);
    table.Terminals[0].Address = "10.0.0.1";
    table.Terminals[2].Address = "10.0.0.3";
    EXPECT_EQ(table.FindSlot("10.0.0.3"), 2);
    EXPECT_EQ(table.FindSlot("10.0.0.30"), NoSlot);
    // Slots 0 and 2 are taken; the gap between them comes first.
    EXPECT_EQ(table.FirstFreeSlot(), 1);
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        table.Terminals[slot].Address = "10.0.1." + std::to_string(slot);
    }
    EXPECT_EQ(table.FirstFreeSlot(), NoSlot);
    // Needs MaxTerminals to be at least 32.
    EXPECT_EQ(table.FindSlot("10.0.1.31"), 31);
}

TEST(TerminalTable, ResetSlotsRestartsEveryEntryAndOptionallyFreesSlots) {
    TempFolder folder;
    TerminalService service(folder.path());
    TerminalTable& t = service.tableForTest();
    t.Terminals[3] = {"10.0.0.4", 3};
    t.EntryText[3] = "12";
    t.EntryCursor[3] = 3;
    t.EntryState[3] = 1;
    t.EntryActive[3] = true;
    t.DisplayTimer[3] = 7;
    t.StandbyScreen[3] = 4;

    service.ResetSlots(false);
    EXPECT_EQ(t.Terminals[3].Address, "10.0.0.4");
    EXPECT_EQ(t.Terminals[3].Number, 3);
    // Slots without a terminal are restarted too, not just slot 3.
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        EXPECT_EQ(t.EntryState[slot], 1);
        EXPECT_TRUE(t.EntryActive[slot]);
        EXPECT_EQ(t.EntryCursor[slot], 1);
        EXPECT_EQ(t.EntryText[slot], "");
        EXPECT_EQ(t.EntryMask[slot], "99999999999999");
        EXPECT_EQ(t.DisplayTimer[slot], 1);
        EXPECT_EQ(t.StandbyScreen[slot], 2);
    }

    // Slot 3 is still taken here, so this call is what empties it.
    service.ResetSlots(true);
    EXPECT_EQ(t.Terminals[3].Address, "");
    EXPECT_EQ(t.Terminals[3].Number, NoSlot);
    EXPECT_EQ(t.FirstFreeSlot(), 0);
}

} // namespace
