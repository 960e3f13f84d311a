#pragma once

#include "search/Answer.h"

#include <string>
#include <string_view>

// Turns an answer into the screen fields of the found screen: the description on two lines, the
// currency and the formatted price (only when there is a price) and the note.
namespace answer_format {

// Cents as "1.234,56": "," before the last two digits and "." between thousands for 1 to
// 10 characters; a text holding "." or ",", an empty one, or one of 11 or more characters
// comes back unchanged. Other characters are cut up by the same positions.
std::string FormatPrice(std::string price);

// Screen fields of the found screen for answer (the code is not shown).
std::string FoundScreenFields(const search::Answer& answer, int numCaractereLinha,
                              std::string_view moeda);

} // namespace answer_format
