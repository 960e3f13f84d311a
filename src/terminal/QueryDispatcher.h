#pragma once

#include "settings/Settings.h"
#include "terminal/SearchBackends.h"
#include "terminal/TerminalTable.h"

// TerminalKey: the per-slot key dispatcher. In state 0 any call (normally with key 0)
// starts a new entry and the key itself is dropped; in state 1 keys feed the entry, and
// a completed code goes to the search system that Sistema_Pesquisa selects.
class QueryDispatcher {
public:
    QueryDispatcher(TerminalTable& table, const Settings& settings, SearchBackends& backends)
        : table_(table), settings_(settings), backends_(&backends) {}

    void setBackends(SearchBackends& backends) { backends_ = &backends; }

    void TerminalKey(int slot, unsigned char key);

private:
    void dispatch(int slot, const std::string& code);

    TerminalTable& table_;
    const Settings& settings_;
    SearchBackends* backends_;
};
