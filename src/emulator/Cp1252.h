#pragma once

#include <QString>
#include <string>
#include <string_view>

// Windows-1252 text <-> Unicode for the window's fields. Requests, replies and the product
// file stay Windows-1252 bytes; only what an edit box shows or holds is converted.
namespace brevindo::cp1252 {

// Every byte maps to one code point; the five bytes that Windows-1252 leaves undefined
// (81, 8D, 8F, 90, 9D) map to the C1 control of the same value.
QString toUnicode(std::string_view bytes);

// A character without a Windows-1252 byte becomes "?".
std::string fromUnicode(const QString& text);

} // namespace brevindo::cp1252
