// The web search's page handling: the request URL of any code, the page text of any body
// and content type, and the answer taken from it.
// Input: code NUL content type NUL currency NUL body.

#include "FuzzSupport.h"
#include "search/WebPage.h"

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
}

// The code part of the URL decodes back to the code and holds nothing but unreserved
// characters and %XX.
void CheckUrl(std::string_view code) {
    const std::string base = "http://127.0.0.1:8/p?c=";
    const std::string url = search::web_page::RequestUrl(base, "", "", code);
    FUZZ_CHECK(url.compare(0, base.size(), base) == 0);
    std::string decoded;
    for (std::size_t i = base.size(); i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c != '%') {
            FUZZ_CHECK(Unreserved(c));
            decoded += url[i];
            continue;
        }
        FUZZ_CHECK(i + 2 < url.size());
        const int high = HexValue(url[i + 1]);
        const int low = HexValue(url[i + 2]);
        FUZZ_CHECK(high >= 0 && low >= 0);
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    FUZZ_CHECK(decoded == code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzz::Split(fuzz::Bytes(data, size), 4);
    const std::string_view code = parts[0];
    const std::string_view contentType = parts[1];
    const std::string_view currency = parts[2];
    const std::string_view body = parts[3];
    CheckUrl(code);

    const std::string text = search::web_page::PageText(body, contentType);
    if (contentType.find('=') == contentType.npos) {
        FUZZ_CHECK(text == body); // no charset named: byte for byte
    }
    const std::string answer = search::web_page::ParsePage(code, text, currency);
    // Without a currency to remove, a non-empty answer starts with the code up to its
    // first ";", and with that ";".
    const std::string start = (std::string(code) + ";").substr(0, code.find(';') + 1);
    if (!answer.empty() && currency.empty()) {
        FUZZ_CHECK(answer.compare(0, start.size(), start) == 0);
    }
    FUZZ_CHECK(search::web_page::FailedConnection(code) ==
               std::string(code) + ";Failed Connection;;;");
    return 0;
}
