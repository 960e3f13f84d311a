#pragma once

#include <string_view>

// Small readers of the digits that table fields, settings and labels write by hand.
namespace search {

// s without the blanks and control characters (bytes up to 32) at either end.
constexpr std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) {
        s.remove_suffix(1);
    }
    return s;
}

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether s is one or more of the digits 0 to 9 and nothing else.
constexpr bool AllDigits(std::string_view s) {
    for (const char c : s) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return !s.empty();
}

} // namespace search
