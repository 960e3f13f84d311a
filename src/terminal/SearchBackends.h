#pragma once

#include <string>

// What a completed code is handed to: the three search systems and the answer display.
// The terminal service implements it; tests substitute a recorder.
class SearchBackends {
public:
    virtual ~SearchBackends() = default;
    // Product table search: the answer string for code (empty = not found).
    virtual std::string PesquisaTexto(const std::string& code) = 0;
    // External search: the answer arrives later, on the search socket.
    virtual void PesquisaRede(int slot, const std::string& code) = 0;
    // Web search: the answer string for code.
    virtual std::string PesquisaHTML(const std::string& code) = 0;
    // Shows an answer string on the slot's terminal.
    virtual void ShowAnswer(int slot, const std::string& answer) = 0;
};
