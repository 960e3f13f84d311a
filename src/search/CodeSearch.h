#pragma once

#include "search/Answer.h"

#include <functional>
#include <string>

// The search systems as the code dispatcher reaches them, one call per system. Each gives
// its answer as a value that carries the outcome it decided.
class CodeSearch {
public:
    // Receives the answer of a search that completes later.
    using Answered = std::function<void(const search::Answer& answer)>;

    virtual ~CodeSearch() = default;
    // Product table search: the answer at once.
    virtual search::Answer PesquisaTexto(const std::string& code) = 0;
    // Hands code to the external search program for slot; its reply arrives later, on the
    // search socket. False when no search program is connected.
    virtual bool PesquisaRede(int slot, const std::string& code) = 0;
    // Web search: answered is called once with the answer, now or later.
    virtual void PesquisaHTML(int slot, const std::string& code, Answered answered) = 0;
    // Database search: answered is called once with the answer, now or later.
    virtual void PesquisaBanco(int slot, const std::string& code, Answered answered) = 0;
    // The terminal of slot connected again or went away: an answer still pending for it is
    // dropped, so only its newest request may show.
    virtual void Forget(int) {}
};
