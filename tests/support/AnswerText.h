#pragma once

#include "search/Answer.h"

#include <ostream>
#include <string_view>

// Tests compare an answer with the answer string written for it ("code;desc;price;
// note;", empty for not found), and see that string when a comparison fails. The outcome
// is checked on its own where it matters: NotFound and Offline share the empty string.
namespace search {

inline bool operator==(const Answer& answer, std::string_view text) {
    return AnswerString(answer) == text;
}

inline const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Found:
        return "Found";
    case Outcome::NotFound:
        return "NotFound";
    case Outcome::Failed:
        return "Failed";
    case Outcome::Offline:
        return "Offline";
    case Outcome::NotConfigured:
        return "NotConfigured";
    }
    return "?";
}

inline void PrintTo(const Answer& answer, std::ostream* out) {
    *out << OutcomeName(answer.outcome) << " \"" << AnswerString(answer) << "\"";
}

inline void PrintTo(Outcome outcome, std::ostream* out) {
    *out << OutcomeName(outcome);
}

} // namespace search
