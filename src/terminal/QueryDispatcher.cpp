/*
 * Turns a terminal's key bytes into product codes, sends them to the configured search system and
 * shows and reports the outcome. TerminalKey feeds the masked entry and hands a finished code to
 * dispatch, which takes either the plain path or the weighed-label path. Table answers come back
 * at once, database and web answers through callbacks, and relay answers later through
 * RelayReplied. Per-slot state links the steps: relayRequests_ holds the send time of a plain
 * code, weighed_ a label waiting for its item, budgets_ the codes of the current second.
 */
#include "terminal/QueryDispatcher.h"

#include "search/Promotion.h"
#include "terminal/CodeEntry.h"

namespace {

std::int64_t microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

void QueryDispatcher::TerminalKey(int slot, unsigned char key) {
    switch (table_.EntryState[slot]) {
    case 0:
        // The byte that arrives in state 0 opens the entry and is not passed to EntryKey; dispatch
        // sets the state back to 0, so the next code starts the same way.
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
    // The timer is given 8 bits, so only the low byte of Consulta counts: 300 would give 44.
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
    // A count left from an earlier second does not matter; dispatch replaces it at the next code.
    // dispatch itself counts codes but never refuses one.
    return budget.second == now() / 1000 && budget.codes >= MaxCodesPerSecond;
}

std::int64_t QueryDispatcher::MillisecondsToNextSecond() const {
    // At 12345 ms this gives 655; on an exact second it gives 1000, never 0.
    return 1000 - now() % 1000;
}

void QueryDispatcher::RelayReplied(int slot, const search::Answer& answer) {
    // A reply that belongs to a pending label must not be shown as a plain item, so labels are
    // asked first.
    if (weighedReply(slot, answer)) {
        return;
    }
    Answered(slot, answer);
    std::optional<RelayRequest>& request = relayRequests_.at(static_cast<std::size_t>(slot));
    std::int64_t microseconds = -1;
    // A reply without a matching request is still shown and reported, with -1 for the time.
    if (request && request->code == answer.code) {
        microseconds = microsecondsSince(request->sent);
        request.reset(); // a second reply for the same code has no request to time
    }
    report(slot, answer.code, settings::SearchSystem::Relay, answer.outcome, microseconds, &answer);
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
    // A new code supersedes a label whose item the external search program has not answered.
    weighed_[static_cast<std::size_t>(slot)].reset();
    if (std::optional<search::WeighedLabel> label = search::WeighedLabelOf(settings_, typed)) {
        dispatchWeighed(slot, std::move(*label), start);
        return;
    }
    const settings::SearchSystem system = settings_.system();
    switch (system) {
    case settings::SearchSystem::Table: {
        const search::Answer answer = search_->PesquisaTexto(typed);
        display_.ShowAnswer(slot, answer);
        table_.EntryState[slot] = 0;
        table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        report(slot, typed, system, answer.outcome, microsecondsSince(start), &answer);
        return;
    }
    case settings::SearchSystem::Relay:
        // The reply sets DisplayTimer when it arrives; offline, the message stays Consulta.
        if (search_->PesquisaRede(slot, typed)) {
            // Kept so that RelayReplied can match the answer by its code and time it.
            relayRequests_[static_cast<std::size_t>(slot)] = RelayRequest{typed, start};
        } else {
            report(slot, typed, system, search::Outcome::Offline, microsecondsSince(start));
            display_.ShowAnswer(slot, search::OfflineAnswer(typed));
            table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        }
        table_.EntryState[slot] = 0;
        return;
    case settings::SearchSystem::Database:
        // As the web search: the terminal keeps its screen until the database answers.
        table_.EntryState[slot] = 0;
        // The callback may run after this method has returned, so it holds its own copy of typed;
        // it also holds this, so the dispatcher must outlive the search.
        search_->PesquisaBanco(
            slot, typed, [this, slot, typed, system, start](const search::Answer& answer) {
                Answered(slot, answer);
                report(slot, typed, system, answer.outcome, microsecondsSince(start), &answer);
            });
        return;
    case settings::SearchSystem::Web:
        // The entry restarts at once; the answer is shown whenever the page arrives.
        table_.EntryState[slot] = 0;
        search_->PesquisaHTML(
            slot, typed, [this, slot, typed, system, start](const search::Answer& answer) {
                Answered(slot, answer);
                report(slot, typed, system, answer.outcome, microsecondsSince(start), &answer);
            });
        return;
    }
}

search::WeighedTexts QueryDispatcher::weighedTexts() const {
    search::WeighedTexts texts;
    texts.currency = settings_.Moeda;
    texts.weighedItem =
        messages_ != nullptr ? messages_->MessageBoxText[message::WeighedItem] : std::string();
    // Covers both a missing message table and an empty entry.
    if (texts.weighedItem.empty()) {
        texts.weighedItem = "Produto pesado";
    }
    return texts;
}

void QueryDispatcher::dispatchWeighed(int slot, search::WeighedLabel label,
                                      std::chrono::steady_clock::time_point start) {
    auto lookup = std::make_shared<WeighedLookup>();
    // Reads the label before the next line moves it away.
    lookup->items = search::ItemCodes(label.item);
    lookup->label = std::move(label);
    lookup->start = start;
    const settings::SearchSystem system = settings_.system();
    table_.EntryState[slot] = 0;
    switch (system) {
    case settings::SearchSystem::Table: {
        // Tries the codes in order until one gives anything but NotFound; when none does, the last
        // NotFound answer goes to showWeighed.
        search::Answer item;
        for (const std::string& code : lookup->items) {
            item = search_->PesquisaTexto(code);
            if (item.outcome != search::Outcome::NotFound) {
                break;
            }
        }
        showWeighed(slot, *lookup, item, system);
        return;
    }
    case settings::SearchSystem::Relay:
        // The label's reply is timed from the label's scan, not as a plain request.
        relayRequests_[static_cast<std::size_t>(slot)].reset();
        if (search_->PesquisaRede(slot, lookup->items.front())) {
            // From here weighedReply finds the label by slot and finishes it when the item's reply
            // arrives.
            weighed_[static_cast<std::size_t>(slot)] = std::move(*lookup);
        } else {
            report(slot, lookup->label.code, system, search::Outcome::Offline,
                   microsecondsSince(start));
            display_.ShowAnswer(slot, search::OfflineAnswer(lookup->label.code));
            table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        }
        return;
    case settings::SearchSystem::Database:
    case settings::SearchSystem::Web:
        lookUpItem(slot, std::move(lookup), system);
        return;
    }
}

// Asks for the code at lookup->next and, through the callback, calls itself for the following one.
// The shared pointer in the callback keeps the lookup alive between the searches.
void QueryDispatcher::lookUpItem(int slot, std::shared_ptr<WeighedLookup> lookup,
                                 settings::SearchSystem system) {
    const std::string code = lookup->items[lookup->next];
    auto answered = [this, slot, lookup, system](const search::Answer& item) {
        // With two codes, a NotFound at next 0 moves on to 1; a NotFound there fails 2 < 2 and is
        // shown as the result.
        if (item.outcome == search::Outcome::NotFound && lookup->next + 1 < lookup->items.size()) {
            ++lookup->next;
            lookUpItem(slot, lookup, system);
            return;
        }
        showWeighed(slot, *lookup, item, system);
    };
    if (system == settings::SearchSystem::Web) {
        search_->PesquisaHTML(slot, code, std::move(answered));
    } else {
        search_->PesquisaBanco(slot, code, std::move(answered));
    }
}

// Returns true when the reply was used up by the slot's pending label, so RelayReplied does
// nothing more with it.
bool QueryDispatcher::weighedReply(int slot, const search::Answer& answer) {
    std::optional<WeighedLookup>& lookup = weighed_.at(static_cast<std::size_t>(slot));
    // Only the reply to the code asked last counts; another one is treated as a plain reply and
    // the label keeps waiting.
    if (!lookup || answer.code != lookup->items[lookup->next]) {
        return false;
    }
    if (answer.outcome == search::Outcome::NotFound && lookup->next + 1 < lookup->items.size()) {
        // Moved on before asking, because the next reply is compared with the code at this
        // position.
        ++lookup->next;
        if (search_->PesquisaRede(slot, lookup->items[lookup->next])) {
            return true;
        }
        // The search program went away between the two codes.
        report(slot, lookup->label.code, settings::SearchSystem::Relay, search::Outcome::Offline,
               microsecondsSince(lookup->start));
        display_.ShowAnswer(slot, search::OfflineAnswer(lookup->label.code));
        table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        lookup.reset();
        return true;
    }
    // The label leaves the slot before anything is shown, so no lookup is pending there during the
    // display call.
    const WeighedLookup done = std::move(*lookup);
    lookup.reset();
    showWeighed(slot, done, answer, settings::SearchSystem::Relay);
    return true;
}

void QueryDispatcher::showWeighed(int slot, const WeighedLookup& lookup, const search::Answer& item,
                                  settings::SearchSystem system) {
    const search::Answer shown = search::WeighedAnswer(lookup.label, item, today(), weighedTexts());
    Answered(slot, shown);
    // The log keeps the item's outcome: a label whose item is not in the table is counted
    // as not found, though its price was shown.
    report(slot, lookup.label.code, system, item.outcome, microsecondsSince(lookup.start), &shown);
}

void QueryDispatcher::report(int slot, const std::string& code, settings::SearchSystem system,
                             search::Outcome outcome, std::int64_t microseconds,
                             const search::Answer* shown) {
    if (!observer_) {
        return;
    }
    AnsweredCode a;
    a.slot = slot;
    a.address = table_.Terminals[slot].Address;
    a.code = code;
    a.system = system;
    a.outcome = outcome;
    a.microseconds = microseconds;
    // Offline reports pass no answer, so grams and promotion keep the defaults of AnsweredCode.
    if (shown != nullptr) {
        a.grams = shown->grams;
        a.promotion = search::PriceOn(*shown, todayFor(*shown)).promotion;
    }
    observer_(a);
}
