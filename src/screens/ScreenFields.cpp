/*
 * Turns the two characters of a field number into a value from -9 to 99, or nullopt.
 */
#include "screens/ScreenFields.h"

namespace screens {
namespace {

int DigitValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

int HexValue(char c) {
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return DigitValue(c);
}

} // namespace

std::optional<int> FieldNumber(char first, char second) {
    if (first == '$') {
        const int value = HexValue(second);
        return value < 0 ? std::nullopt : std::optional<int>(value);
    }
    const int last = DigitValue(second);
    // Past this point the second character is a decimal digit: "$B" gave 11 above, while "1B" ends
    // here; "-5" gives -5 and "42" gives 4 * 10 + 2.
    if (last < 0) {
        return std::nullopt;
    }
    if (first == '+' || first == ' ') {
        return last;
    }
    if (first == '-') {
        return -last;
    }
    const int tens = DigitValue(first);
    return tens < 0 ? std::nullopt : std::optional<int>(tens * 10 + last);
}

} // namespace screens
