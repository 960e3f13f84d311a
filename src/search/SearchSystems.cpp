#include "search/SearchSystems.h"

#include "platform/Win1252.h"
#include "search/ProductTable.h"

std::optional<std::string> SearchSystems::Lookup(const std::string& code) {
    switch (settings_.Sistema_Pesquisa) {
    case 0:
        return PesquisaTexto(code);
    case 1:
        return std::nullopt;
    case 3:
        return database_.SearchNow(code);
    default: {
        std::string answer;
        PesquisaHTML(0, code, [&answer](const std::string& a) { answer = a; });
        return answer;
    }
    }
}

std::string SearchSystems::PesquisaTexto(const std::string& code) {
    return search::PesquisaTexto(win1252::toLocalPath(settings_.Tabela), code);
}

bool SearchSystems::PesquisaRede(int, const std::string&) {
    // No external search program can connect yet: every code finds it offline.
    return false;
}

void SearchSystems::PesquisaHTML(int, const std::string&, Answered answered) {
    // The web search is not built yet: every code reads as not found.
    answered(std::string());
}

void SearchSystems::PesquisaBanco(int, const std::string& code, Answered answered) {
    database_.Search(code, std::move(answered));
}
