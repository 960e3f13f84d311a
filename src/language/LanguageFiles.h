#pragma once

#include "language/MessageTables.h"

#include <string>

namespace language {

// Language codes as [Programa] Linguagem stores them; they are also the picture numbers of
// the language flags in the main window. Every code other than 10 and 11 is Portuguese.
inline constexpr int Portuguese = 9;
inline constexpr int English = 10;
inline constexpr int Spanish = 11;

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

// Writes each missing language file (Portuguese, English, Spanish), reads [Programa]
// Linguagem from Configuracao.ini (0 when missing) and fills the message tables from that
// language's file. Only non-empty values replace entries, so a missing key keeps the text
// of the previous load. In a MessageBox.Text value the first "#13#10" becomes CR LF.
// Returns the code read. A language file that cannot be written is left missing: its reads
// then give nothing and the tables keep their texts.
int LoadLanguage(const std::string& folder, MessageTables& tables);

} // namespace language
