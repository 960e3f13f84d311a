/*
 * Turns the raw column values of one row into the byte strings an answer carries. Description and
 * note go straight through FieldText, while a price goes through PriceField, which picks a reading
 * from the column's kind, spells the value as text with numberText and lets scaledWhole do the
 * arithmetic on its digits. A price that cannot be shown travels up as nullopt through
 * FieldsAnswer and DatabaseAnswer, so the caller chooses the failure. Nothing is kept between
 * calls.
 */
#include "search/DatabaseRow.h"

#include "platform/Win1252.h"
#include "search/CodeSearch.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace search {

Answer DatabaseFailureAnswer(const std::string& code) {
    return FailureAnswer(code, DatabaseFailureText);
}

std::string FieldText(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    // Converted before the loop below: in a one-byte encoding each char is a whole character, so
    // the replacement cannot hit part of a longer one.
    std::string text = win1252::fromUnicode(value.toString());
    for (char& c : text) {
        if (c == ';') {
            c = ',';
        }
    }
    return text;
}

namespace {

// Only a to z change, whatever the locale; other bytes stay as they are.
std::string capitals(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// PriceField treats the three differently: Whole is printed, NotANumber passes as text, Unshowable
// makes it return nullopt.
enum class Number { Whole, NotANumber, Unshowable };

// A decimal number text ("-12.345", "1e+17", "0.5", " 10 ") times 10^scale, rounded half
// away from zero to a whole number, in exact digits (no double in between). Whole with the
// number in whole; Unshowable for an infinity, a NaN or a result whose magnitude reaches
// PriceCentsLimit; NotANumber for any other text.
Number scaledWhole(std::string_view text, int scale, long long& whole) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Compared after the sign is gone, so "-inf" is caught like "INF".
    const std::string word = capitals(text);
    if (word == "INF" || word == "INFINITY" || word == "NAN") {
        return Number::Unshowable;
    }
    // The value is digits * 10^exponent. "-12.345" gives digits "12345" and exponent -3; with
    // scale 2 the shift is -1, so "1234" is kept, the dropped 5 rounds up, and the result is
    // -1235.
    std::string digits; // every digit of the mantissa, the point left out
    long long exponent = 0;
    std::size_t at = 0;
    bool any = false;
    for (; at < text.size() && isDigit(text[at]); ++at, any = true) {
        digits += text[at];
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at, any = true) {
            digits += text[at];
            --exponent;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." are numbers, "." and an empty
    // text are not.
    if (!any) {
        return Number::NotANumber;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool down = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            down = text[at] == '-';
            ++at;
        }
        if (at == text.size()) {
            return Number::NotANumber;
        }
        long long e = 0;
        for (; at < text.size() && isDigit(text[at]); ++at) {
            // Without the cap a long run of exponent digits would overflow e.
            e = std::min(e * 10 + (text[at] - '0'), 1'000'000LL); // far past any digit count
        }
        exponent += down ? -e : e;
    }
    // The whole text must be used up: "9,90" stops at the comma and so is no number.
    if (at != text.size()) {
        return Number::NotANumber;
    }
    // Leading zeros must go because the checks below count digits as magnitude. For all zeros the
    // search gives npos, which min turns into the full length, so zero returns here whatever its
    // exponent, and "-0.00" loses its sign.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) {
        whole = 0;
        return Number::Whole;
    }
    const long long shift = exponent + scale; // the value is digits * 10^shift
    std::string kept = digits;
    bool roundUp = false;
    if (shift >= 0) {
        // Checked before the zeros are appended, since the shift can reach about a million. Up to
        // 18 digits fit a long long and stay below PriceCentsLimit.
        if (static_cast<long long>(digits.size()) + shift > 18) {
            return Number::Unshowable;
        }
        kept.append(static_cast<std::size_t>(shift), '0');
    } else {
        const long long dropped = -shift;
        const long long size = static_cast<long long>(digits.size());
        // With scale 2, "0.005" drops its only digit, keeps nothing and rounds up to 1. "0.0004"
        // drops more places than it has digits, so it is 0, and the test of dropped against size
        // keeps the index from going negative.
        kept = dropped >= size ? std::string() : digits.substr(0, size - dropped);
        // Half away from zero: only the first dropped digit decides.
        roundUp = dropped <= size && digits[static_cast<std::size_t>(size - dropped)] >= '5';
    }
    if (kept.size() > 18) {
        return Number::Unshowable;
    }
    long long value = 0;
    for (char c : kept) {
        value = value * 10 + (c - '0');
    }
    value += roundUp ? 1 : 0;
    // Only rounding can get here: eighteen nines plus one is exactly the limit.
    if (value >= PriceCentsLimit) {
        return Number::Unshowable;
    }
    // The sign comes last, so rounding on the magnitude goes away from zero for negative amounts
    // too.
    whole = negative ? -value : value;
    return Number::Whole;
}

bool isIntegerType(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(int type) {
    return type == QMetaType::Double || type == QMetaType::Float;
}

// The value as number text: a double in its shortest exact form (1.005 stays "1.005"), so
// a stored amount rounds as it was written.
std::string numberText(const QVariant& value) {
    if (isFloatingType(value.metaType().id())) {
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString();
    }
    return win1252::fromUnicode(value.toString());
}

} // namespace

PriceColumn PriceColumnOfDeclaredType(std::string_view declared) {
    const std::string type = capitals(declared);
    if (type.find_first_not_of(' ') == std::string::npos) {
        return PriceColumn::Undeclared;
    }
    // Tested first, so a type that also holds a later word is still Integer, and so is "FLOATING
    // POINT", through the end of "POINT".
    if (type.find("INT") != std::string::npos) {
        return PriceColumn::Integer;
    }
    for (const char* text : {"CHAR", "CLOB", "TEXT", "BLOB"}) {
        if (type.find(text) != std::string::npos) {
            return PriceColumn::Text;
        }
    }
    return PriceColumn::Decimal;
}

PriceColumn PriceColumnOfFieldType(QMetaType type) {
    const int id = type.id();
    if (isIntegerType(id)) {
        return PriceColumn::Integer;
    }
    if (isFloatingType(id)) {
        return PriceColumn::Decimal;
    }
    // A field the driver gives as a string counts as Text, so its digits are never scaled; an
    // unknown type leaves the choice to each value in PriceField.
    return id == QMetaType::UnknownType ? PriceColumn::Undeclared : PriceColumn::Text;
}

std::optional<std::string> PriceField(const QVariant& price, PriceColumn column) {
    if (price.isNull()) {
        return std::string();
    }
    const int type = price.metaType().id();
    // Settled before the tests below, which know only the three other kinds.
    if (column == PriceColumn::Undeclared) {
        column = isIntegerType(type)    ? PriceColumn::Integer
                 : isFloatingType(type) ? PriceColumn::Decimal
                                        : PriceColumn::Text;
    }
    if (column == PriceColumn::Text) {
        return FieldText(price);
    }
    if (isFloatingType(type) && !std::isfinite(price.toDouble())) {
        return std::nullopt;
    }
    long long whole = 0;
    // In a Decimal column 1.005 becomes "1.005", then 100 with a dropped 5, so "101". In an
    // Integer column the scale is 0 and 12.5 gives "13".
    switch (scaledWhole(numberText(price), column == PriceColumn::Decimal ? 2 : 0, whole)) {
    case Number::Whole:
        return std::to_string(whole);
    case Number::Unshowable:
        return std::nullopt;
    case Number::NotANumber:
        break;
    }
    // Words in a number column are shown rather than failing the row, with ";" replaced as in
    // other text.
    return FieldText(price);
}

std::optional<Answer> DatabaseAnswer(const std::string& code, const QVariant& description,
                                     const QVariant& price, const QVariant& note,
                                     PriceColumn column) {
    return FieldsAnswer(code, FieldText(description), price, FieldText(note), column);
}

std::optional<Answer> FieldsAnswer(const std::string& code, std::string description,
                                   const QVariant& price, std::string note, PriceColumn column) {
    std::optional<std::string> priceText = PriceField(price, column);
    // A NULL price is an empty string here, not nullopt, so the row still gives a found answer.
    if (!priceText) {
        return std::nullopt;
    }
    return FoundAnswer(code, std::move(description), std::move(*priceText), std::move(note));
}

void AddPromotion(Answer& answer, const QVariant& price, const QVariant& lastDay,
                  PriceColumn column) {
    if (price.isNull() || lastDay.isNull()) {
        return;
    }
    const std::optional<std::string> priceText = PriceField(price, column);
    // A blank text price counts as no promotion. Every check comes before the two assignments at
    // the end, so answer gets both values or is left untouched.
    if (!priceText || priceText->empty()) {
        return;
    }
    const int type = lastDay.metaType().id();
    std::string day;
    // The time of a QDateTime is dropped; only its day counts.
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        day = lastDay.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    } else {
        day = FieldText(lastDay);
    }
    answer.promotionPrice = *priceText;
    answer.promotionLastDay = day;
}

} // namespace search
