#pragma once

#include "search/CodeSearch.h"
#include "search/DatabaseSearch.h"
#include "settings/Settings.h"

#include <optional>
#include <string>

// The search systems of the service, chosen per code by Settings::Sistema_Pesquisa:
// 0 the product table file, 1 the external search program, 3 the database, any other the
// web page.
// Reads the settings it is given at every search, so a reload applies to the next code.
class SearchSystems : public CodeSearch {
public:
    explicit SearchSystems(const Settings& settings) : settings_(settings), database_(settings) {}

    // The answer the configured system gives for code without a terminal (the technician's
    // check of a table). The external search answers only terminals: nullopt.
    std::optional<std::string> Lookup(const std::string& code);

    std::string PesquisaTexto(const std::string& code) override;
    bool PesquisaRede(int slot, const std::string& code) override;
    void PesquisaHTML(int slot, const std::string& code, Answered answered) override;
    void PesquisaBanco(int slot, const std::string& code, Answered answered) override;
    DatabaseSearch& database() { return database_; }

private:
    const Settings& settings_;
    DatabaseSearch database_;
};
