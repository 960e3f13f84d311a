#pragma once

#include <optional>
#include <string_view>

// Reading of a screen-fields string: fields "[" NN "," text "];" one after the other, as
// in "[00,NOT];[01,FOUND!];".
namespace screens {

// The number that two field characters spell: two decimal digits, a sign or a blank and a
// digit, or "$" and a hexadecimal digit. Anything else is no number.
std::optional<int> FieldNumber(char first, char second);

// Calls draw(number, text) for every field of fields, left to right. A field starts at a
// "[" that has at least four more characters after it, whose next two characters spell a
// number other than 99 (FieldNumber) and whose fourth character is ","; its text runs to
// the first "];" after that, which may contain "]" or "[" ("[00,A]B];" gives "A]B").
// Parsing goes on after the "];". A start without a later "];", and every other
// character, is skipped one character at a time. The number is passed on whatever it is;
// the caller decides which numbers name a slot. Linear in the length of fields: the
// position of the next "];" is remembered instead of searched again for every "[".
template <typename Draw> void ForEachField(std::string_view fields, Draw&& draw) {
    constexpr std::size_t none = std::string_view::npos;
    const std::size_t size = fields.size();
    std::size_t close = 0; // the first "];" at or after i, once searched and while >= i
    bool searched = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (size - i <= 4 || fields[i] != '[' || fields[i + 3] != ',') {
            continue;
        }
        const std::optional<int> number = FieldNumber(fields[i + 1], fields[i + 2]);
        if (!number || *number == 99) {
            continue;
        }
        if (!searched || (close != none && close < i)) {
            close = fields.find("];", i + 4);
            searched = true;
        }
        if (close == none) {
            continue; // no "];" anywhere later: no further field can close either
        }
        draw(*number, fields.substr(i + 4, close - (i + 4)));
        i = close + 1; // on the ";" of "];", which the loop steps over
    }
}

} // namespace screens
