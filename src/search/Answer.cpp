/*
 * Builds the answer value for each search outcome and turns answers into and out of text whose
 * fields each end in a semicolon. AnswerString and FoundFromFields rely on the same field order,
 * so they must change together. The text carries neither outcome nor grams, and reading it back
 * gives Found.
 */
#include "search/Answer.h"

namespace search {

Answer FoundAnswer(std::string code, std::string description, std::string price, std::string note) {
    Answer answer;
    answer.code = std::move(code);
    answer.description = std::move(description);
    answer.price = std::move(price);
    answer.note = std::move(note);
    answer.outcome = Outcome::Found;
    return answer;
}

namespace {

Answer Plain(std::string code, std::string description, Outcome outcome) {
    Answer answer;
    answer.code = std::move(code);
    answer.description = std::move(description);
    answer.outcome = outcome;
    return answer;
}

} // namespace

Answer NotFoundAnswer(std::string code) {
    return Plain(std::move(code), {}, Outcome::NotFound);
}

Answer FailureAnswer(std::string code, std::string text) {
    return Plain(std::move(code), std::move(text), Outcome::Failed);
}

Answer OfflineAnswer(std::string code) {
    return Plain(std::move(code), {}, Outcome::Offline);
}

Answer NotConfiguredAnswer() {
    return Plain({}, NotConfiguredText, Outcome::NotConfigured);
}

std::string AnswerString(const Answer& answer) {
    if (answer.outcome == Outcome::NotFound || answer.outcome == Outcome::Offline) {
        return {};
    }
    std::string text;
    text.reserve(answer.code.size() + answer.description.size() + answer.price.size() +
                 answer.note.size() + 4);
    for (const std::string* field :
         {&answer.code, &answer.description, &answer.price, &answer.note}) {
        text.append(*field).push_back(';');
    }
    // One filled promotion text is enough to write both, which keeps the last day in sixth place
    // even when the price is empty.
    if (!answer.promotionPrice.empty() || !answer.promotionLastDay.empty()) {
        text.append(answer.promotionPrice).push_back(';');
        text.append(answer.promotionLastDay).push_back(';');
    }
    return text;
}

Answer FoundFromFields(std::string_view fields, FieldSet set) {
    Answer answer;
    answer.outcome = Outcome::Found;
    // Each call shortens fields, so the calls must follow the order of the text: "789;Cafe;1050"
    // gives code 789, description Cafe and an empty price, as 1050 has no closing semicolon.
    answer.code = TakeField(fields);
    answer.description = TakeField(fields);
    answer.price = TakeField(fields);
    answer.note = TakeField(fields);
    if (set == FieldSet::WithPromotion) {
        answer.promotionPrice = TakeField(fields);
        answer.promotionLastDay = TakeField(fields);
    }
    return answer;
}

std::string_view TakeField(std::string_view& rest) {
    const std::size_t end = rest.find(';');
    if (end == std::string_view::npos) {
        rest = {};
        return {};
    }
    // The view points into the caller's text and is valid only while that text lives.
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return field;
}

} // namespace search
