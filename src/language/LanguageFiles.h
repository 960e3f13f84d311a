#pragma once

#include "language/MessageTables.h"
#include "settings/LanguageCode.h"

#include <string>

namespace language {

// The stored language codes, as the language files and flags are numbered by them.
inline constexpr int Portuguese = CodeOf(LanguageCode::Portuguese);
inline constexpr int English = CodeOf(LanguageCode::English);
inline constexpr int Spanish = CodeOf(LanguageCode::Spanish);

// The name of a language as the language list and the setup dialog show it (Windows-1252):
// "Portugu\xeas", "English", "Espa\xf1ol"; every other code gives the Portuguese name.
std::string LanguageName(int code);

// The folder of the language files inside the program's folder.
inline constexpr const char* FolderName = "Language";

// The file of a code relative to the program's folder: "Language/Portugues.ini",
// "Language/English.ini" or "Language/Espanol.ini".
std::string LanguageFileName(int code);
std::string LanguageFilePath(const std::string& folder, int code);

// Creates "Language" (and any missing parent) inside folder; true when it exists afterwards.
bool CreateLanguageFolder(const std::string& folder);

// Writes the built-in text of the code's language to its file, replacing a file of that
// name; the folder "Language" must exist. False when the file could not be written.
bool WriteLanguageFile(const std::string& folder, int code);

// Writes each missing language file (Portuguese, English, Spanish) and fills the message
// tables from the file of code (the stored [Programa] Linguagem, read once at start-up by
// the caller). Only non-empty values replace entries, so a missing key keeps the text of
// the previous load. In a MessageBox.Text value the first "#13#10" becomes CR LF. A
// language file that cannot be written is left missing: its reads then give nothing and
// the tables keep their texts. So do the reads of a file that cannot be read (not a
// regular file, past platform::MaxProfileFileBytes, a read error); the result then says
// why ("<path>: <reason>"), and is empty otherwise.
// The entries added after the original message texts (message::FirstAddedText on) that the
// file of code lacks take the built-in text of that language, so a file written by an
// earlier version never shows an empty message.
std::string LoadLanguage(const std::string& folder, int code, MessageTables& tables);

// The message tables of the built-in text of code (as LoadLanguage reads a file of it).
MessageTables BuiltInMessageTables(int code);

} // namespace language
