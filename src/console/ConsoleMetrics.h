#pragma once

#include "search/Answer.h"
#include "settings/SearchSystem.h"

#include <array>
#include <cstdint>
#include <string>

// The counters of /metrics: answers by search system and outcome, and the answer-time
// histogram. Counting is a few increments per answer into fixed arrays.
class ConsoleMetrics {
public:
    // Upper bounds of the answer-time buckets, in milliseconds (exposed in seconds).
    static constexpr std::array<int, 12> BucketsMs{1,   2,   5,   10,   20,   50,
                                                   100, 200, 500, 1000, 2000, 5000};

    // One answer; microseconds below 0 (not known) is counted but not timed.
    void Answered(settings::SearchSystem system, search::Outcome outcome,
                  std::int64_t microseconds);

    // What the service shows besides the counters.
    struct Gauges {
        bool listening = false;
        int terminalsConnected = 0;
        std::int64_t tableIndexLines = 0;
        bool tableIndexBuilding = false;
        bool queryLogOpen = false;
        std::int64_t queryLogPending = 0;
        std::int64_t consoleRefused = 0; // requests refused for access or a bound
    };

    // The exposition in Prometheus's text format (version 0.0.4): HELP and TYPE lines, then
    // the samples; every series of the counters is present from the start, at 0.
    std::string Text(const Gauges& gauges) const;

    std::uint64_t answers(settings::SearchSystem system, search::Outcome outcome) const;

private:
    static constexpr std::size_t Systems = 4;
    static constexpr std::size_t Outcomes = 5;
    std::array<std::array<std::uint64_t, Outcomes>, Systems> answers_{};
    std::array<std::uint64_t, BucketsMs.size() + 1> buckets_{}; // the last: above every bound
    std::uint64_t timed_ = 0;
    std::int64_t sumUs_ = 0;
};
