#include "terminal/QueryDispatcher.h"

#include "terminal/CodeEntry.h"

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

void QueryDispatcher::Answered(int slot, const std::string& answer) {
    display_.ShowAnswer(slot, answer);
    table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
}

void QueryDispatcher::dispatch(int slot, const std::string& code) {
    // The search may reach back into the table (a refresh, a reply): work on a copy.
    const std::string typed = code;
    switch (settings_.Sistema_Pesquisa) {
    case 0: {
        const std::string answer = search_->PesquisaTexto(typed);
        display_.ShowAnswer(slot, answer);
        table_.EntryState[slot] = 0;
        table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        return;
    }
    case 1:
        // The reply sets DisplayTimer when it arrives; offline, the message stays Consulta.
        if (!search_->PesquisaRede(slot, typed)) {
            display_.ShowOffline(slot);
            table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Consulta & 0xFF);
        }
        table_.EntryState[slot] = 0;
        return;
    default:
        // The entry restarts at once; the answer is shown whenever the page arrives.
        table_.EntryState[slot] = 0;
        search_->PesquisaHTML(slot, typed,
                              [this, slot](const std::string& answer) { Answered(slot, answer); });
        return;
    }
}
