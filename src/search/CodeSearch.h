#pragma once

#include <functional>
#include <string>
#include <string_view>

// The description of the answer a search gives when its database cannot answer.
inline constexpr const char* DatabaseFailureText = "Falha no banco de dados";
// The description of the answer the product table search gives when its file cannot be
// opened or read: on the found screen's two 13-character lines "Falha na" / "tabela".
inline constexpr const char* TableFailureText = "Falha na tabela";

// The answer of a search that failed for code: the failure's text as the description,
// no price and no note.
inline std::string FailureAnswer(std::string_view code, std::string_view text) {
    std::string answer(code);
    answer.append(";").append(text).append(";;;");
    return answer;
}

// Whether answer is the failure answer of a search for code (not a product, nor a miss).
inline bool IsFailureAnswer(const std::string& answer, const std::string& code) {
    for (const char* text : {DatabaseFailureText, TableFailureText}) {
        if (answer == FailureAnswer(code, text)) {
            return true;
        }
    }
    return false;
}

// Takes the next field of an answer string or reply: the text up to the next ";", which
// is removed from rest with it. Once no ";" is left, the rest is empty and so is the field.
inline std::string_view TakeField(std::string_view& rest) {
    const std::size_t end = rest.find(';');
    if (end == std::string_view::npos) {
        rest = {};
        return {};
    }
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return field;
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
