#pragma once

#include "search/Answer.h"

// Where the code dispatcher shows an answer: the terminal server's output to a slot.
class AnswerDisplay {
public:
    virtual ~AnswerDisplay() = default;
    // Shows answer on slot's terminal by its outcome: the not-found screen, the off-line
    // text (the main window comes forward and the log says the external search is off
    // line), or else the found screen with the answer's fields.
    virtual void ShowAnswer(int slot, const search::Answer& answer) = 0;
};
