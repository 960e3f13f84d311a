#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace search {

// How the search for one code ended. The search system that knows it sets it; nothing
// works it out again from the texts.
enum class Outcome {
    Found,         // a product (its fields may be empty): the found screen
    NotFound,      // no such product: the not-found screen
    Failed,        // the search system could not answer: its failure text on the found screen
    Offline,       // no external search program connected: the off-line text
    NotConfigured, // no product table at the configured path: "Configure o Sistema!"
};

// The answer of a search for one code, from the search system to the display, the frame
// cache and the query log. Texts are Windows-1252 bytes; the price is the text the found
// screen formats (cents, or a text holding "," or ".").
struct Answer {
    std::string code;
    std::string description;
    std::string price;
    std::string note;
    Outcome outcome = Outcome::NotFound;
    // A promotion as the product table or the database gives it: its price (in the form of
    // price) and its last day "YYYY-MM-DD". Both empty when there is none; whether it holds
    // on a day is decided when the answer is shown (see search/Promotion.h).
    std::string promotionPrice;
    std::string promotionLastDay;
    // The weight in grams that a weighed-goods label carried; nullopt for any other code.
    std::optional<long long> grams;

    bool operator==(const Answer&) const = default;
};

// The description of the answer a search gives when its database cannot answer.
inline constexpr const char* DatabaseFailureText = "Falha no banco de dados";
// The description of the answer the product table search gives when its file cannot be
// opened or read: on the found screen's two 13-character lines "Falha na" / "tabela".
inline constexpr const char* TableFailureText = "Falha na tabela";
// The description of the answer when no product table is configured, in every language.
inline constexpr const char* NotConfiguredText = "Configure o Sistema!";

Answer FoundAnswer(std::string code, std::string description, std::string price, std::string note);
Answer NotFoundAnswer(std::string code);
// The failure of a search for code: the failure's text as the description, no price.
Answer FailureAnswer(std::string code, std::string text);
Answer OfflineAnswer(std::string code);
// No code, NotConfiguredText as the description, no price.
Answer NotConfiguredAnswer();

// The answer string "code;description;price;note;" of answer, each field closed by ";";
// the empty string for a code not found or off line. An answer with a promotion has its
// price and last day after the note ("...;note;promotion;last day;"). The one place it is
// written.
std::string AnswerString(const Answer& answer);

// Which fields a source of answers may give: the web page gives four; the product table
// may add a promotion's price and last day after the note.
enum class FieldSet { Four, WithPromotion };

// A found answer read from fields "code;description;price;note;" (a table line with its
// ";" added, the values of a web page): a field is the text up to its ";"; a field whose
// ";" is missing is empty, and so is every field after it. With FieldSet::WithPromotion a
// fifth and sixth field are the promotion's price and last day; every other later field is
// ignored. The one reader of an answer string.
Answer FoundFromFields(std::string_view fields, FieldSet set = FieldSet::Four);

// Takes the next field of an answer string or reply: the text up to the next ";", which
// is removed from rest with it. Once no ";" is left, the rest is empty and so is the field.
std::string_view TakeField(std::string_view& rest);

} // namespace search
