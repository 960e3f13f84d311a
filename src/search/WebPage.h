#pragma once

#include <string>
#include <string_view>

// The product page of the web search, taken apart without any network: the request URL,
// the page text and the answer string. All texts are Windows-1252 bytes.
namespace search::web_page {

// The description of the answer for every failed request, in every language.
inline constexpr const char* FailedConnectionText = "Failed Connection";

// The answer string for every failed request: the code, then FailedConnectionText as the
// description.
std::string FailedConnection(std::string_view code);

// base + page + query, then the code percent-encoded: every byte outside A-Z, a-z, 0-9
// and "-._~" becomes %XX (so the DEL code is %7F); digit codes go as they are.
std::string RequestUrl(std::string_view base, std::string_view page, std::string_view query,
                       std::string_view code);

// The body as Windows-1252 text: converted from UTF-8 when contentType names that charset
// (any letter case, quoted or not), taken byte for byte otherwise.
std::string PageText(std::string_view body, std::string_view contentType);

// The answer string for code from the page text. Empty when the page holds a not-found
// word (only a-z folded to capitals). Otherwise "code;" followed by the value of each
// marker "WResp02(" .. "WResp09(" found in that order, each closed by ";"; a value ends at
// the next ")" (empty when none is left). With a non-empty currency the first "R$" of the
// answer is removed. Any page gives an answer; there is no malformed input.
std::string ParsePage(std::string_view code, std::string_view page, std::string_view currency);

} // namespace search::web_page
