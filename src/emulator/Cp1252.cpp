/*
 * Converts between Windows-1252 bytes and QString with one table for the 32 bytes where the two
 * differ from Latin-1: toUnicode() indexes it, fromUnicode() searches it for the index.
 */
#include "Cp1252.h"

#include <array>

namespace brevindo::cp1252 {
namespace {

// Code points of the bytes 80 to 9F; the rest of the upper half equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString toUnicode(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        // char may be signed, and byte 80 would then be negative and miss the range; as unsigned
        // it gives index 0, U+20AC.
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kHigh[byte - 0x80]) : QChar(byte));
    }
    return text;
}

std::string fromUnicode(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes.push_back(static_cast<char>(unit));
            continue;
        }
        // Stays when the search finds nothing. The loop sees UTF-16 units, so a character beyond
        // U+FFFF gives two question marks.
        char byte = '?';
        for (std::size_t i = 0; i < kHigh.size(); ++i) {
            if (kHigh[i] == unit) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.push_back(byte);
    }
    return bytes;
}

} // namespace brevindo::cp1252
