#pragma once

#include "search/CodeSearch.h"
#include "settings/Settings.h"
#include "terminal/AnswerDisplay.h"
#include "terminal/TerminalTable.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One code that a terminal had answered, as the query log records it.
struct AnsweredCode {
    int slot = 0;
    std::string address;
    std::string code;
    settings::SearchSystem system = settings::SearchSystem::Table; // the system that answered
    search::Outcome outcome = search::Outcome::NotFound;
    // From the code's last key to its answer; -1 when not known (a reply of the external
    // search program for a code its slot did not ask for last).
    std::int64_t milliseconds = 0;
};

// TerminalKey: the per-slot key dispatcher. In state 0 any call (normally with key 0)
// starts a new entry and the key itself is dropped; in state 1 keys feed the entry, and
// a completed code goes to the search system that Sistema_Pesquisa selects.
class QueryDispatcher {
public:
    // Codes one slot may have dispatched in a second of the clock. A person scans a few a
    // second; a device that sends more waits (see CodeBudgetSpent), so one terminal cannot
    // take the service's time from the others.
    static constexpr int MaxCodesPerSecond = 1000;
    // Milliseconds on a steady clock; tests give their own.
    using Clock = std::function<std::int64_t()>;

    QueryDispatcher(TerminalTable& table, const Settings& settings, CodeSearch& search,
                    AnswerDisplay& display)
        : table_(table), settings_(settings), search_(&search), display_(display) {}

    // Tests put a recorder in place of the search systems, and a clock of their own.
    void setSearch(CodeSearch& search) { search_ = &search; }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Whether slot has dispatched MaxCodesPerSecond codes in the current second: its next
    // bytes are to wait for MillisecondsToNextSecond.
    bool CodeBudgetSpent(int slot) const;
    std::int64_t MillisecondsToNextSecond() const;
    // Codes dispatched so far, of every slot: tells the caller of TerminalKey whether a key
    // completed a code.
    std::uint64_t dispatched() const { return dispatched_; }

    // Called by the terminal server for every byte read and with key 0 after the bytes of
    // a read event, by the accept with key 0, and by a reset of the slots with key 0.
    void TerminalKey(int slot, unsigned char key);

    // An answer that arrived after its code was dispatched (a web page, a reply of the
    // external search program): shown, and the standby count-down starts again.
    void Answered(int slot, const search::Answer& answer);
    // slot's terminal connected again or went away: a pending answer for it is dropped.
    void Forget(int slot) { search_->Forget(slot); }

    // A reply of the external search program for slot: shown as Answered, and reported
    // with the code it names, timed from the slot's last request when it names that code.
    void RelayReplied(int slot, const search::Answer& answer);

    // Told of every code answered (found, not found, failed, not configured) or found
    // offline, and of every reply of the external search program, after it is shown.
    void setObserver(std::function<void(const AnsweredCode&)> observer) {
        observer_ = std::move(observer);
    }

private:
    void dispatch(int slot, const std::string& code);
    void report(int slot, const std::string& code, settings::SearchSystem system,
                search::Outcome outcome, std::int64_t milliseconds);

    struct RelayRequest {
        std::string code;
        std::chrono::steady_clock::time_point sent;
    };

    TerminalTable& table_;
    const Settings& settings_;
    CodeSearch* search_;
    AnswerDisplay& display_;
    std::function<void(const AnsweredCode&)> observer_;
    std::int64_t now() const;

    struct CodeBudget {
        std::int64_t second = -1;
        int codes = 0;
    };
    Clock clock_;
    std::array<CodeBudget, MaxTerminals> budgets_{};
    std::uint64_t dispatched_ = 0;
    // The last code each slot sent to the external search program, to time its reply.
    std::array<std::optional<RelayRequest>, MaxTerminals> relayRequests_;
};
