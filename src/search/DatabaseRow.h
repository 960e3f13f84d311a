#pragma once

#include "search/Answer.h"

#include <QMetaType>
#include <QVariant>
#include <optional>
#include <string>
#include <string_view>

// One row of the database search turned into an answer, without any database.
namespace search {

// The answer of the database search when the database cannot answer (a time-out, a lost
// connection, an SQL error, a price that cannot be shown): found-screen text that tells the
// shop where to look.
Answer DatabaseFailureAnswer(const std::string& code);

// How the price column is declared, which decides how a value in it is read, whatever the
// value's own storage (SQLite keeps 10.00 in a NUMERIC column as the integer 10).
enum class PriceColumn {
    Undeclared, // an expression without a declared type: the value's own type decides
    Decimal,    // an amount of the currency: 9.9 and "9.90" give "990", 10 gives "1000"
    Integer,    // cents as they stand: 990 gives "990"; a fraction is rounded to a whole
    Text,       // passed unchanged: "9,90" stays "9,90"
};

// The kind of a column of the declared type (SQLite's declared type, any letter case, e.g.
// "NUMERIC(10,2)", "DECIMAL", "REAL", "INTEGER", "VARCHAR(20)"), by SQLite's rules of
// column affinity: "INT" in it is Integer; "CHAR", "CLOB", "TEXT" or "BLOB" Text; an empty
// type Undeclared; every other one (NUMERIC, DECIMAL, REAL, FLOAT, DOUBLE, MONEY) Decimal.
PriceColumn PriceColumnOfDeclaredType(std::string_view declared);

// The kind of a column from the type the driver gives its field (the PostgreSQL, MySQL and
// ODBC drivers give NUMERIC, DECIMAL, REAL and DOUBLE PRECISION the type double).
PriceColumn PriceColumnOfFieldType(QMetaType type);

// The largest price shown: below 10^18 cents (10^16 units of the currency). A larger number
// of cents, an infinity or a NaN cannot be shown, and the answer is a failure.
inline constexpr long long PriceCentsLimit = 1'000'000'000'000'000'000LL;

// The price field of a row from a column of that kind: NULL gives an empty field; a number
// in a Decimal or Integer column gives whole cents, rounded half away from zero; a text
// that is not a number passes unchanged. nullopt when the price is a number past the limit,
// an infinity or a NaN.
std::optional<std::string> PriceField(const QVariant& price, PriceColumn column);

// A text field of a row in Windows-1252: NULL gives an empty field; a ";" inside it becomes
// "," so it cannot shift fields.
std::string FieldText(const QVariant& value);

// The found answer of one row (description, price, note), or nullopt when its price cannot
// be shown. The description and note are read as FieldText reads them.
std::optional<Answer> DatabaseAnswer(const std::string& code, const QVariant& description,
                                     const QVariant& price, const QVariant& note,
                                     PriceColumn column);
// The same with the description and note already read (FieldText's result, or the same
// bytes from elsewhere).
std::optional<Answer> FieldsAnswer(const std::string& code, std::string description,
                                   const QVariant& price, std::string note, PriceColumn column);

// Puts a row's promotion columns into answer: the price read as PriceField reads the price
// (a price that cannot be shown leaves no promotion), the last day from a DATE or DATETIME
// value as "YYYY-MM-DD", or a text as it stands (checked when the answer is shown). NULL in
// either leaves both empty.
void AddPromotion(Answer& answer, const QVariant& price, const QVariant& lastDay,
                  PriceColumn column);

} // namespace search
