#include "search/SearchSystems.h"

#include "platform/Win1252.h"

#include <QEventLoop>

namespace {

// The web search key of a lookup: no terminal slot, so it supersedes no terminal's request.
constexpr int LookupSlot = -1;

} // namespace

std::optional<search::Answer> SearchSystems::Lookup(const std::string& code) {
    switch (settings_.system()) {
    case settings::SearchSystem::Table:
        return PesquisaTexto(code);
    case settings::SearchSystem::Relay:
        return std::nullopt;
    case settings::SearchSystem::Database:
        return database_.SearchNow(code);
    case settings::SearchSystem::Web:
        break;
    }
    search::Answer answer;
    QEventLoop loop;
    PesquisaHTML(LookupSlot, code, [&answer, &loop](const search::Answer& a) {
        answer = a;
        loop.quit();
    });
    loop.exec();
    return answer;
}

search::Answer SearchSystems::PesquisaTexto(const std::string& code) {
    // The path as the file system spells it, converted again only when the setting changed.
    if (!tableLocalKnown_ || tableSetting_ != settings_.Tabela) {
        tableSetting_ = settings_.Tabela;
        tableLocal_ = win1252::toLocalPath(settings_.Tabela);
        tableLocalKnown_ = true;
    }
    return table_.Search(tableLocal_, code);
}

bool SearchSystems::PesquisaRede(int slot, const std::string& code) {
    return relay_.PesquisaRede(slot, code);
}

void SearchSystems::Forget(int slot) {
    web_.Forget(slot);
    database_.Forget(slot);
}

void SearchSystems::PesquisaHTML(int slot, const std::string& code, Answered answered) {
    web_.Search(slot, code, std::move(answered));
}

void SearchSystems::PesquisaBanco(int slot, const std::string& code, Answered answered) {
    database_.Search(slot, code, std::move(answered));
}
