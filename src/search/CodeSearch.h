#pragma once

#include <functional>
#include <string>

// The description of the answer a search gives when its database cannot answer.
inline constexpr const char* DatabaseFailureText = "Falha no banco de dados";
// The description of the answer the product table search gives when its file cannot be
// opened or read: on the found screen's two 13-character lines "Falha na" / "tabela".
inline constexpr const char* TableFailureText = "Falha na tabela";

// Whether answer is the failure answer of a search for code (not a product, nor a miss).
inline bool IsFailureAnswer(const std::string& answer, const std::string& code) {
    for (const char* text : {DatabaseFailureText, TableFailureText}) {
        if (answer == code + ";" + text + ";;;") {
            return true;
        }
    }
    return false;
}

// The search systems as the code dispatcher reaches them, one call per system. An answer
// string is "code;description;price;note;"; the empty string means not found.
class CodeSearch {
public:
    // Receives the answer of a search that completes later.
    using Answered = std::function<void(const std::string& answer)>;

    virtual ~CodeSearch() = default;
    // Product table search: the answer at once.
    virtual std::string PesquisaTexto(const std::string& code) = 0;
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
