// The [Balanca] keys, a scanned label and the price texts of its item and promotion.
// Input: layout NUL prefixes NUL code NUL item price NUL promotion price NUL last day.

#include "FuzzSupport.h"
#include "search/Promotion.h"
#include "search/WeighedCode.h"

#include <algorithm>

namespace {

// A label decodes only from 13 digits with a right check digit; its item code is the digits
// of the C places, its price and weight fit their places, and the first item code tried is
// the label's own.
void CheckLabel(const search::WeighedCodes& codes, std::string_view code) {
    const std::optional<search::WeighedLabel> label = search::DecodeWeighed(code, codes);
    if (!label) {
        return;
    }
    FUZZ_CHECK(search::Ean13CheckDigitOk(code));
    const auto places = [&](char letter) {
        return std::count(codes.layout.begin(), codes.layout.end(), letter);
    };
    FUZZ_CHECK(label->item.size() == static_cast<std::size_t>(places('C')));
    FUZZ_CHECK(label->cents.has_value() == (places('P') > 0));
    FUZZ_CHECK(label->grams.has_value() == (places('W') > 0));
    FUZZ_CHECK(!label->cents || (*label->cents >= 0 && *label->cents < 1'000'000'000'000LL));
    FUZZ_CHECK(!label->grams || (*label->grams >= 0 && *label->grams < 1'000'000'000'000LL));
    const std::vector<std::string> items = search::ItemCodes(label->item);
    FUZZ_CHECK(!items.empty() && items.front() == label->item);
}

// The price a weighed answer shows is empty or whole cents, whatever the item's texts.
void CheckAnswer(const search::WeighedLabel& label, std::string_view price,
                 std::string_view promotion, std::string_view lastDay) {
    search::Answer item = search::FoundAnswer("1", "A", std::string(price), "");
    item.promotionPrice = promotion;
    item.promotionLastDay = lastDay;
    const search::Answer shown =
        search::WeighedAnswer(label, item, QDate(2026, 12, 18), {"R$", "Produto pesado"});
    FUZZ_CHECK(shown.code == label.code);
    FUZZ_CHECK(shown.price.find_first_not_of("0123456789") == std::string::npos);
    const search::PriceInForce inForce = search::PriceOn(item, QDate(2026, 12, 18));
    if (inForce.promotion) {
        FUZZ_CHECK(*search::PriceCents(inForce.price) < *search::PriceCents(inForce.regular));
        FUZZ_CHECK(inForce.lastDay >= QDate(2026, 12, 18));
    } else {
        FUZZ_CHECK(inForce.price == item.price && inForce.regular.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzz::Split(fuzz::Bytes(data, size), 6);
    std::string problem;
    const std::optional<search::WeighedCodes> codes =
        search::ReadWeighedCodes(true, parts[1], parts[0], &problem);
    FUZZ_CHECK(codes.has_value() == problem.empty());
    if (codes) {
        FUZZ_CHECK(codes->layout.size() == 13 && codes->layout.back() == 'D');
        CheckLabel(*codes, parts[2]);
    }
    for (const std::optional<long long> grams :
         {std::optional<long long>(), std::optional<long long>(1250)}) {
        const search::WeighedLabel label{
            "2123450012503", "12345", grams ? std::nullopt : std::optional<long long>(4988), grams};
        CheckAnswer(label, parts[3], parts[4], parts[5]);
    }
    return 0;
}
