#pragma once

#include <string>

// Where the code dispatcher shows an answer: the terminal server's output to a slot.
class AnswerDisplay {
public:
    virtual ~AnswerDisplay() = default;
    // Shows an answer string on slot's terminal: the not-found screen for the empty
    // answer, else the found screen.
    virtual void ShowAnswer(int slot, const std::string& answer) = 0;
    // No external search program is connected: the main window comes forward, the log and
    // the terminal say the external search is off line.
    virtual void ShowOffline(int slot) = 0;
};
