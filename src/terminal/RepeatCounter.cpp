#include "terminal/RepeatCounter.h"

bool RepeatCounter::Add(const std::string& address) {
    ++total_;
    const auto found = counts_.find(address);
    if (found != counts_.end()) {
        ++found->second;
        return false;
    }
    if (counts_.size() >= MaxAddresses) {
        ++counts_[OtherAddresses]; // none of these is logged in full
        return false;
    }
    counts_.emplace(address, 1);
    return true;
}

std::vector<std::pair<std::string, std::uint64_t>> RepeatCounter::TakeRepeats() {
    std::vector<std::pair<std::string, std::uint64_t>> repeats;
    for (const auto& [address, count] : counts_) {
        // The first event of an address was logged in full; OtherAddresses logged none.
        const std::uint64_t unlogged = address == OtherAddresses ? count : count - 1;
        if (unlogged > 0) {
            repeats.emplace_back(address, unlogged);
        }
    }
    counts_.clear();
    return repeats;
}
