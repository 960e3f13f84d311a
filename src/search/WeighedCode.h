#pragma once

#include "search/Answer.h"
#include "settings/Settings.h"

#include <QDate>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Variable-measure codes: the in-store EAN-13 labels of weighed goods, which carry the
// item's code and the label's total price or weight. A label is decoded before any search
// system is asked; its item code is then looked up as any code.
namespace search {

// How the shop's labels are laid out ([Balanca] of Configuracao.ini), once read and checked.
struct WeighedCodes {
    // The leading digits that mark a label; a code starting with any of them is one.
    std::vector<std::string> prefixes;
    // 13 letters, one per digit: C item code, P total price in cents, W weight in grams,
    // X and any digit (the prefix's places) not read, D the EAN-13 check digit (the last).
    std::string layout;
};

// The labels of [Balanca]: nullopt when not active. A layout or prefix list that cannot
// serve (not 13 letters, a letter outside C P W X D and the digits, no C, neither P nor W,
// D anywhere but last or missing; a prefix that is no run of 1 to 12 digits) gives nullopt
// and the reason in problem, so that the log can say why labels are read as plain codes.
// Prefixes are comma-separated; blanks around each are dropped; lower-case letters count
// as capitals.
std::optional<WeighedCodes> ReadWeighedCodes(bool active, std::string_view prefixes,
                                             std::string_view layout, std::string* problem);

// Whether the 13th digit of a 13-digit code is its EAN-13 check digit.
bool Ean13CheckDigitOk(std::string_view code);

// One label decoded: the digits of its C places, and its P and W places as numbers
// (nullopt where the layout has none).
struct WeighedLabel {
    std::string code;
    std::string item;
    std::optional<long long> cents;
    std::optional<long long> grams;
};

// The label that code is: 13 digits starting with one of the prefixes, with a right check
// digit. Anything else (another length, a letter, a wrong check digit) is no label and is
// looked up as it stands: nullopt.
std::optional<WeighedLabel> DecodeWeighed(std::string_view code, const WeighedCodes& codes);

// The codes to try for an item, in order: as the label writes it, then without its leading
// zeros when that differs (all zeros give "0").
std::vector<std::string> ItemCodes(std::string_view item);

// The texts of a weighed answer: the currency and what stands for an item not in the table.
struct WeighedTexts {
    std::string currency;    // [Mensagem] Moeda
    std::string weighedItem; // "Produto pesado"
};

// The answer a terminal shows for label, from item, the answer of the search for its item
// code (the last tried). Found: the item's description; as price the label's total, or for
// a weight layout the weight times the item's price per kilo in force on today, rounded to
// the cent (half up); as note "1,250 kg x R$ 9,98/kg" when the weight and the price per kilo
// are both known, else the item's note. Not found: the found screen still shows the label:
// texts.weighedItem, the label's price, the weight as note ("1,250 kg") when known. Any other
// outcome (a failure, the search off line) passes through as it is, under the label's code.
// The answer's code is always the label's, and grams the label's weight.
Answer WeighedAnswer(const WeighedLabel& label, const Answer& item, const QDate& today,
                     const WeighedTexts& texts);

// The label that code is under the [Balanca] keys of settings (nullopt when they are off or
// cannot serve, or code is no label). Reads the keys afresh: a reload applies at once.
std::optional<WeighedLabel> WeighedLabelOf(const Settings& settings, std::string_view code);

// Grams as kilograms with three decimals: 1250 gives "1,250 kg".
std::string KilogramText(long long grams);

} // namespace search
