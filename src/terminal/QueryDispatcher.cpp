#include "terminal/QueryDispatcher.h"

#include "terminal/CodeEntry.h"

namespace {

std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

void QueryDispatcher::TerminalKey(int slot, unsigned char key) {
    switch (table_.EntryState[slot]) {
    case 0:
        code_entry::StartEntry(table_, slot, EntryMaskDigits);
        table_.EntryState[slot] = 1;
        return;
    case 1:
        if (code_entry::EntryKey(table_, slot, key)) {
            dispatch(slot, table_.EntryText[slot]);
        }
        return;
    default:
        return;
    }
}

void QueryDispatcher::Answered(int slot, const search::Answer& answer) {
    display_.ShowAnswer(slot, answer);
    table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
}

std::int64_t QueryDispatcher::now() const {
    if (clock_) {
        return clock_();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool QueryDispatcher::CodeBudgetSpent(int slot) const {
    const CodeBudget& budget = budgets_.at(static_cast<std::size_t>(slot));
    return budget.second == now() / 1000 && budget.codes >= MaxCodesPerSecond;
}

std::int64_t QueryDispatcher::MillisecondsToNextSecond() const {
    return 1000 - now() % 1000;
}

void QueryDispatcher::RelayReplied(int slot, const search::Answer& answer) {
    Answered(slot, answer);
    std::optional<RelayRequest>& request = relayRequests_.at(static_cast<std::size_t>(slot));
    std::int64_t milliseconds = -1;
    if (request && request->code == answer.code) {
        milliseconds = millisecondsSince(request->sent);
        request.reset(); // a second reply for the same code has no request to time
    }
    report(slot, answer.code, settings::SearchSystem::Relay, answer.outcome, milliseconds);
}

void QueryDispatcher::dispatch(int slot, const std::string& code) {
    CodeBudget& budget = budgets_.at(static_cast<std::size_t>(slot));
    if (const std::int64_t second = now() / 1000; budget.second != second) {
        budget = CodeBudget{second, 0};
    }
    ++budget.codes;
    ++dispatched_;
    // The search may reach back into the table (a refresh, a reply): work on a copy.
    const std::string typed = code;
    const auto start = std::chrono::steady_clock::now();
    const settings::SearchSystem system = settings_.system();
    switch (system) {
    case settings::SearchSystem::Table: {
        const search::Answer answer = search_->PesquisaTexto(typed);
        display_.ShowAnswer(slot, answer);
        table_.EntryState[slot] = 0;
        table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        report(slot, typed, system, answer.outcome, millisecondsSince(start));
        return;
    }
    case settings::SearchSystem::Relay:
        // The reply sets DisplayTimer when it arrives; offline, the message stays Consulta.
        if (search_->PesquisaRede(slot, typed)) {
            relayRequests_[static_cast<std::size_t>(slot)] = RelayRequest{typed, start};
        } else {
            report(slot, typed, system, search::Outcome::Offline, millisecondsSince(start));
            display_.ShowAnswer(slot, search::OfflineAnswer(typed));
            table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        }
        table_.EntryState[slot] = 0;
        return;
    case settings::SearchSystem::Database:
        // As the web search: the terminal keeps its screen until the database answers.
        table_.EntryState[slot] = 0;
        search_->PesquisaBanco(
            slot, typed, [this, slot, typed, system, start](const search::Answer& answer) {
                Answered(slot, answer);
                report(slot, typed, system, answer.outcome, millisecondsSince(start));
            });
        return;
    case settings::SearchSystem::Web:
        // The entry restarts at once; the answer is shown whenever the page arrives.
        table_.EntryState[slot] = 0;
        search_->PesquisaHTML(
            slot, typed, [this, slot, typed, system, start](const search::Answer& answer) {
                Answered(slot, answer);
                report(slot, typed, system, answer.outcome, millisecondsSince(start));
            });
        return;
    }
}

void QueryDispatcher::report(int slot, const std::string& code, settings::SearchSystem system,
                             search::Outcome outcome, std::int64_t milliseconds) {
    if (!observer_) {
        return;
    }
    AnsweredCode a;
    a.slot = slot;
    a.address = table_.Terminals[slot].Address;
    a.code = code;
    a.system = system;
    a.outcome = outcome;
    a.milliseconds = milliseconds;
    observer_(a);
}
