#pragma once

#include <string>
#include <string_view>
#include <vector>

// The value conventions of the language files, apart from any window.
namespace language {

// The default a list is read with: a list key that is missing, or holds this text, leaves
// its component unchanged.
inline constexpr const char* MissingList = "ERRO";

// The texts that a list value gives to count items: each item takes the text before the
// next ";" and that text and its ";" are dropped; once no ";" is left every further item
// gets the empty text (so a last element without its ";" is lost). Elements beyond count
// are ignored; the result always has count texts (none for a count below 1).
std::vector<std::string> ListItems(std::string_view list, int count);

// Turns the six characters "#13#10" into CR LF: only the first occurrence (message texts)
// or every occurrence (check box tool tips).
std::string ReplaceLineBreaks(std::string text, bool firstOnly);

// text with its first placeholder (such as "%d" or "%s") replaced by value; a text without
// it comes back unchanged. Language files are the user's to edit, so a text of theirs is
// never used as a printf format.
std::string FillPlaceholder(std::string text, std::string_view placeholder, std::string_view value);

// The file-type filter of open and save dialogs, fixed per code (not read from a file):
// "Text File|*.txt;*.csv;*.dat" for 10, "Archivo Texto|..." for 11, "Arquivo Texto|..."
// for every other code.
std::string FileDialogFilter(int code);

} // namespace language
