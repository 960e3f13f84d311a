#include "search/SearchSystems.h"

#include "platform/Win1252.h"

#include <QEventLoop>

namespace {

// The web search key of a lookup: no terminal slot, so it supersedes no terminal's request.
constexpr int LookupSlot = -1;

} // namespace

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
        QEventLoop loop;
        PesquisaHTML(LookupSlot, code, [&answer, &loop](const std::string& a) {
            answer = a;
            loop.quit();
        });
        loop.exec();
        return answer;
    }
    }
}

std::string SearchSystems::PesquisaTexto(const std::string& code) {
    return table_.PesquisaTexto(win1252::toLocalPath(settings_.Tabela), code);
}

bool SearchSystems::PesquisaRede(int slot, const std::string& code) {
    return relay_.PesquisaRede(slot, code);
}

void SearchSystems::Forget(int slot) {
    web_.Forget(slot);
    database_.Forget(slot);
    ++forgotten_[slot];
}

void SearchSystems::PesquisaHTML(int slot, const std::string& code, Answered answered) {
    web_.Search(slot, code, std::move(answered));
}

void SearchSystems::PesquisaBanco(int slot, const std::string& code, Answered answered) {
    database_.Search(slot, code,
                     [this, slot, sent = forgotten_[slot],
                      answered = std::move(answered)](const std::string& answer) {
                         if (forgotten_[slot] == sent) {
                             answered(answer);
                         }
                     });
}
