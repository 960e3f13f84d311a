/*
 * Checks how connections from the same address are counted between two calls of TakeRepeats. Add
 * answers true for an address it has not yet seen in that span and false after that; TakeRepeats
 * hands over the surplus and starts afresh, while total() runs on.
 */
#include "terminal/RepeatCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(RepeatCounter, FirstOfEachAddressIsLoggedTheRestSummedUpPerMinute) {
    RepeatCounter counter;
    EXPECT_TRUE(counter.Add("10.0.0.1"));
    EXPECT_FALSE(counter.Add("10.0.0.1"));
    EXPECT_FALSE(counter.Add("10.0.0.1"));
    EXPECT_TRUE(counter.Add("10.0.0.2"));
    using Repeats = std::vector<std::pair<std::string, std::uint64_t>>;
    EXPECT_EQ(counter.TakeRepeats(), (Repeats{{"10.0.0.1", 2}})) << "10.0.0.2 came once";
    EXPECT_EQ(counter.TakeRepeats(), Repeats{});
    EXPECT_TRUE(counter.Add("10.0.0.1")) << "a new minute logs it in full again";
    EXPECT_EQ(counter.total(), 5u);
}

TEST(RepeatCounter, ACrowdOfAddressesIsCountedTogetherPastTheBound) {
    RepeatCounter counter;
    for (std::size_t i = 0; i < RepeatCounter::MaxAddresses; ++i) {
        EXPECT_TRUE(counter.Add("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256)));
    }
    // Each of these is new, yet Add answers false: the table is full, so they share one entry.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(counter.Add("10.2.0." + std::to_string(i)));
    }
    const auto repeats = counter.TakeRepeats();
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(repeats[0].first, RepeatCounter::OtherAddresses);
    EXPECT_EQ(repeats[0].second, 1000u);
}

} // namespace
