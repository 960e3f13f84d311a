#pragma once

#include "language/MessageTables.h"
#include "search/CodeSearch.h"
#include "search/WeighedCode.h"
#include "settings/Settings.h"
#include "terminal/AnswerDisplay.h"
#include "terminal/TerminalTable.h"

#include <QDate>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One code that a terminal had answered, as the query log records it.
struct AnsweredCode {
    int slot = 0;
    std::string address;
    std::string code;
    settings::SearchSystem system = settings::SearchSystem::Table; // the system that answered
    search::Outcome outcome = search::Outcome::NotFound;
    // From the code's last key to its answer in microseconds; -1 when not known (a reply of
    // the external search program for a code its slot did not ask for last).
    std::int64_t microseconds = 0;
    // The same in whole milliseconds, as the query log keeps it.
    std::int64_t milliseconds() const { return microseconds < 0 ? -1 : microseconds / 1000; }
    // The weight of a weighed-goods label; nullopt for any other code.
    std::optional<long long> grams;
    // The answer showed a promotion's price.
    bool promotion = false;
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
    // The machine's local date, which decides whether a promotion holds; tests give their own.
    using Today = std::function<QDate()>;

    QueryDispatcher(TerminalTable& table, const Settings& settings, CodeSearch& search,
                    AnswerDisplay& display)
        : table_(table), settings_(settings), search_(&search), display_(display) {}

    // Tests put a recorder in place of the search systems, and a clock of their own.
    void setSearch(CodeSearch& search) { search_ = &search; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setToday(Today today) { today_ = std::move(today); }
    QDate today() const { return today_ ? today_() : QDate::currentDate(); }
    // The date that decides answer's promotion: an answer without one needs none (the local
    // date costs a look at the time-zone file at every call), and gets an invalid date.
    QDate todayFor(const search::Answer& answer) const {
        return answer.promotionPrice.empty() ? QDate() : today();
    }
    // The messages whose "Produto pesado" stands for a weighed item not in the table.
    void setMessages(const MessageTables& messages) { messages_ = &messages; }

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
    void Forget(int slot) {
        weighed_.at(static_cast<std::size_t>(slot)).reset();
        search_->Forget(slot);
    }

    // A reply of the external search program for slot: shown as Answered, and reported
    // with the code it names, timed from the slot's last request when it names that code.
    void RelayReplied(int slot, const search::Answer& answer);

    // Told of every code answered (found, not found, failed, not configured) or found
    // offline, and of every reply of the external search program, after it is shown.
    void setObserver(std::function<void(const AnsweredCode&)> observer) {
        observer_ = std::move(observer);
    }

private:
    // A weighed-goods label whose item is being looked up: the item codes to try in turn.
    struct WeighedLookup {
        search::WeighedLabel label;
        std::vector<std::string> items;
        std::size_t next = 0; // the item code asked last
        std::chrono::steady_clock::time_point start;
    };

    void dispatch(int slot, const std::string& code);
    // The lookup of a label's item through the configured system: each item code in turn
    // while the last one was not found, then the label's answer is shown.
    void dispatchWeighed(int slot, search::WeighedLabel label,
                         std::chrono::steady_clock::time_point start);
    void lookUpItem(int slot, std::shared_ptr<WeighedLookup> lookup, settings::SearchSystem system);
    // The reply of the external search program for the item code slot's label asked last;
    // false when answer is no such reply.
    bool weighedReply(int slot, const search::Answer& answer);
    // Shows the label's answer from item, the answer for its last item code, and reports it.
    void showWeighed(int slot, const WeighedLookup& lookup, const search::Answer& item,
                     settings::SearchSystem system);
    search::WeighedTexts weighedTexts() const;
    // outcome is the one the query log keeps; shown, the answer the terminal got, tells the
    // weight and whether a promotion showed.
    void report(int slot, const std::string& code, settings::SearchSystem system,
                search::Outcome outcome, std::int64_t microseconds,
                const search::Answer* shown = nullptr);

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
    Today today_;
    const MessageTables* messages_ = nullptr;
    // The label each slot sent to the external search program, until its item's reply.
    std::array<std::optional<WeighedLookup>, MaxTerminals> weighed_;
    std::array<CodeBudget, MaxTerminals> budgets_{};
    std::uint64_t dispatched_ = 0;
    // The last code each slot sent to the external search program, to time its reply.
    std::array<std::optional<RelayRequest>, MaxTerminals> relayRequests_;
};
