#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace search {

// Answer when no product table file is configured or the file is missing.
inline constexpr std::string_view NotConfiguredAnswer = ";Configure o Sistema!;;;";

// Looks code up in the product table at path (a local path), reading the file afresh.
// Lines end at CR, an LF right after a CR belongs to that line end, a bare LF stays in
// the line, and byte 26 ends the file. The first line whose first field (the text
// before its first ";") equals code gives the answer: that line followed by ";".
// No match, an empty code or a read error: the empty answer. No file at path (or an
// empty path): NotConfiguredAnswer. The file is scanned through a bounded buffer.
std::string PesquisaTexto(const std::string& path, std::string_view code);

// The same with a chosen buffer size (tests use small ones to exercise chunk edges).
std::string PesquisaTexto(const std::string& path, std::string_view code, std::size_t bufferSize);

} // namespace search
