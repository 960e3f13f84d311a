#pragma once

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <functional>
#include <string>

namespace settings {

// The host name alone, which the window's save puts into an empty URL box.
inline constexpr const char* DefaultWebHost = "www.example.com";

// Reads Configuracao.ini of folder into a Settings record with every default and
// derivation. A missing or malformed file gives the defaults; nothing is written. So does
// a file that cannot be read (see ProfileFile); problem, when given, then receives why
// ("<path>: <reason>"), and is emptied otherwise.
Settings LoadSettings(const std::string& folder, std::string* problem = nullptr);

// The window's field texts as the loader fills them (with the window's own defaults).
SettingsFields LoadSettingsFields(const std::string& folder);

// Whether the text of an on/off key ([Registro], [Console] or [Balanca] Ativo) turns its
// feature on as the reader decides: a missing or non-numeric text is the key's default;
// weighed labels only with 1, the others with anything but 0.
bool IsOn(const IntKey& key, const std::string& text);

// The web search's time limit of a [Sistema_Pesquisa] TempoLimite text: a positive integer
// as written; 0, a negative number or a non-number gives the key's default.
int TempoLimiteOf(const std::string& text);

// Answer-screen file names of a language code (found, not found).
std::pair<std::string, std::string> AnswerScreenFiles(int languageCode);

// Rewrites Configuracao.ini of folder from the window's fields. Empty fields that the
// writer replaces by defaults are changed in fields too, as the window shows them.
// chooseTable runs when the text table is selected and no table is named (the window's
// file chooser). The new content replaces the old file only once it is completely
// written; false when it could not be written, and the old file is then left whole;
// problem, when given, then receives the system's reason.
bool SaveSettings(const std::string& folder, int languageCode, std::uint8_t sistemaPesquisa,
                  SettingsFields& fields,
                  const std::function<void(SettingsFields&)>& chooseTable = {},
                  std::string* problem = nullptr);

} // namespace settings
