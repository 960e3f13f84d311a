#pragma once

#include <array>
#include <string>

namespace language {

// The names of the search systems by Tipo (0 to 3) as the configuration window's system
// list shows them in the language of code, Windows-1252: the list cbSistemaPSQ of the
// folder's language file, and for a file, key or item that is missing (or "ERRO") the
// built-in text of that language ("Texto", "Rede", "HTML", "Banco de dados" in
// Portuguese). Nothing is written.
std::array<std::string, 4> SearchSystemNames(const std::string& folder, int code);

} // namespace language
