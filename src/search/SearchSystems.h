#pragma once

#include "search/CodeSearch.h"
#include "search/DatabaseSearch.h"
#include "search/ProductTable.h"
#include "search/SearchRelay.h"
#include "search/WebSearch.h"
#include "settings/Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

// The search systems of the service, chosen per code by Settings::system().
// Reads the settings it is given at every search, so a reload applies to the next code.
class SearchSystems : public CodeSearch {
public:
    explicit SearchSystems(const Settings& settings)
        : settings_(settings), web_(settings), database_(settings) {}

    // The answer the configured system gives for code without a terminal (the technician's
    // check of a table); the web search runs the event loop until it answers, at most its
    // time limit. The external search answers only terminals: nullopt.
    std::optional<search::Answer> Lookup(const std::string& code);

    search::Answer PesquisaTexto(const std::string& code) override;
    bool PesquisaRede(int slot, const std::string& code) override;
    void PesquisaHTML(int slot, const std::string& code, Answered answered) override;
    // A terminal's connection was replaced or closed: an answer still on its way for slot
    // must not reach the next code's screen.
    void Forget(int slot) override;

    // ServerSocket2: opened and closed with the terminal server when the external search is
    // chosen; its replies and refused connections are signalled by it.
    SearchRelay& relay() { return relay_; }
    const SearchRelay& relay() const { return relay_; }

    void PesquisaBanco(int slot, const std::string& code, Answered answered) override;
    DatabaseSearch& database() { return database_; }
    // The product table search: its failures go to the log it is given.
    search::ProductTable& table() { return table_; }
    const search::ProductTable& table() const { return table_; }

private:
    const Settings& settings_;
    search::ProductTable table_;
    // Tabela as the last search read it, and as a local path.
    std::string tableSetting_;
    std::string tableLocal_;
    bool tableLocalKnown_ = false;
    WebSearch web_;
    SearchRelay relay_;
    DatabaseSearch database_;
};
