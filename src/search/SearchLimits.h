#pragma once

#include <cstddef>

// Bounds of what a search may cost, whatever the settings or the peer.
namespace search {

// The longest time limit of a search (TempoLimite of the web and database searches): one
// day. A larger setting is taken as one day.
inline constexpr int MaxLimitSeconds = 24 * 60 * 60;

// A setting's time limit in seconds: fallback when it is not positive, MaxLimitSeconds at
// most.
inline int LimitSeconds(int setting, int fallback) {
    if (setting <= 0) {
        return fallback;
    }
    return setting < MaxLimitSeconds ? setting : MaxLimitSeconds;
}

} // namespace search
