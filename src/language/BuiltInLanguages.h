#pragma once

#include <string>

namespace language {

// The complete built-in text of the language file of a code (10 English, 11 Spanish, any
// other code Portuguese): Windows-1252 bytes, CR LF line ends, the nine sections in file
// order with one empty line between sections, and CR LF after the last key line.
std::string BuiltInLanguageText(int code);

} // namespace language
