#pragma once

#include <QString>
#include <string>
#include <string_view>

// Windows-1252 text <-> Unicode. Texts, files and protocol bytes of the system are
// Windows-1252; QString is used only where text meets a widget, a font or a file name.
namespace win1252 {

// Every byte maps to one code point. The five bytes that Windows-1252 leaves undefined
// (81, 8D, 8F, 90, 9D) map to the C1 control of the same value, as Windows does.
QString toUnicode(std::string_view bytes);

// Characters without a Windows-1252 byte become "?".
std::string fromUnicode(const QString& text);

// Whether every character of text has a Windows-1252 byte (fromUnicode keeps it whole).
bool canSpell(const QString& text);

// A Windows-1252 path as the local file system names it (UTF-8 on Linux).
std::string toLocalPath(std::string_view bytes);

} // namespace win1252
