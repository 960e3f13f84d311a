/*
 * Converts between Windows-1252 bytes and QString, one byte per UTF-16 unit. Bytes 0x80 to 0x9F go
 * through the High table and the others keep their value; ToBytes searches the same table in
 * reverse, so both directions agree. Unused bytes become U+FFFD, which ToBytes turns into '?'.
 */
#include "Win1252Text.h"

#include <array>

namespace win1252 {
namespace {

// Bytes 0x80 to 0x9F; the rest of the code page equals Latin-1. 0 marks an unused byte.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

QString ToText(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            const char16_t mapped = High[byte - 0x80];
            text.append(mapped ? QChar(mapped) : QChar(0xFFFD));
        } else {
            text.append(QChar(byte));
        }
    }
    return text;
}

QByteArray ToBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes.append(static_cast<char>(unit));
            continue;
        }
        // Stays '?' when no table entry matches, as for the halves of a surrogate pair, which give
        // two '?'. 0x20AC matches entry 0 and becomes byte 0x80.
        char byte = '?';
        for (std::size_t i = 0; i < High.size(); ++i) {
            if (High[i] != 0 && High[i] == unit) {
                byte = static_cast<char>(0x80 + i);
            }
        }
        bytes.append(byte);
    }
    return bytes;
}

} // namespace win1252
