#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Counts an event that may repeat without limit (a refused connection, a code past a
// terminal's budget) per address, so that the log gets the first of each address in full
// and then one summary line a minute instead of a line per event. At most MaxAddresses
// addresses are told apart in a minute; the events of any further address are counted
// under OtherAddresses, so a crowd of addresses cannot grow it.
class RepeatCounter {
public:
    static constexpr std::size_t MaxAddresses = 256;
    static constexpr const char* OtherAddresses = "other addresses";

    // Counts one event of address; true when it is its first since the last TakeRepeats
    // (the caller logs that one in full).
    bool Add(const std::string& address);
    // The addresses with events after their first since the last call, each with the
    // number of those events, in address order; then starts counting afresh.
    std::vector<std::pair<std::string, std::uint64_t>> TakeRepeats();
    // Every event counted since construction.
    std::uint64_t total() const { return total_; }

private:
    std::map<std::string, std::uint64_t> counts_;
    std::uint64_t total_ = 0;
};
