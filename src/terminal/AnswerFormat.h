#pragma once

#include <string>
#include <string_view>

// Turns an answer string "code;description;price;note;" into the screen fields of the
// found screen: the description on two lines, the currency and the formatted price
// (only when there is a price) and the note.
namespace answer_format {

// Cents as "1.234,56": "," before the last two digits and "." between thousands for 1 to
// 10 characters; a text holding "." or ",", an empty one, or one of 11 or more characters
// comes back unchanged. Other characters are cut up by the same positions.
std::string FormatPrice(std::string price);

// Screen fields for a non-empty answer string. A field is the text up to its ";"; a field
// whose ";" is missing is empty, and so is every field after it.
std::string FoundScreenFields(std::string_view answer, int numCaractereLinha,
                              std::string_view moeda);

} // namespace answer_format
