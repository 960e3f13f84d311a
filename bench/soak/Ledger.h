#pragma once

#include <QByteArray>
#include <deque>
#include <vector>

namespace soak {

// Expected screens of the relayed terminals: each reply the fake search program sends that
// the rules make visible adds the screen it must produce to its slot's list.

struct Ledger {
    struct Entry {
        QByteArray screen;
        qint64 sentMs;
    };
    std::vector<std::deque<Entry>> bySlot{32};
    // The screen the pending request of each slot is to end with, once a reply was sent.
    std::vector<QByteArray> outcome{32};

    void expect(int slot, const QByteArray& screen, qint64 nowMs) {
        bySlot[static_cast<std::size_t>(slot)].push_back({screen, nowMs});
    }
    // Removes one expected occurrence of screen; false when the slot was never sent a reply
    // that gives it.
    bool take(int slot, const QByteArray& screen, qint64 nowMs) {
        auto& list = bySlot[static_cast<std::size_t>(slot)];
        // A reply lost to coalescing never shows; its entry goes after a minute.
        while (!list.empty() && nowMs - list.front().sentMs > 60000) {
            list.pop_front();
        }
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->screen == screen) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
};

} // namespace soak
