/*
 * Builds the request URL of a product page and turns the response into an answer string, keeping
 * no state between calls. PageText has to run before ParsePage: it brings the body to
 * Windows-1252, the encoding in which ParsePage compares its words and markers byte by byte.
 * ParsePage then gives either an empty string or the code followed by the marker values.
 */
#include "search/WebPage.h"

#include "platform/Win1252.h"

#include <QString>
#include <array>

namespace search::web_page {
namespace {

// Searched in the capitalised page; the "Ã" (byte C3 in Windows-1252) is matched only
// as a capital, since folding touches a-z alone.
constexpr std::array<std::string_view, 10> NotFoundWords = {
    "NAO LOCALIZADO",    "NAO ENCONTRADO", "N\xC3O LOCALIZADO", "N\xC3O ENCONTRADO",
    "N\xC3O CADASTRADO", "NAO CADASTRADO", "SEM REGISTRO",      "SEM CADASTRO",
    "SEM RESPOSTA",      "SEM RETORNO",
};

constexpr std::array<std::string_view, 8> Markers = {
    "WResp02(", "WResp03(", "WResp04(", "WResp05(", "WResp06(", "WResp07(", "WResp08(", "WResp09("};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Dropping blanks and quotes first lets Charset = "UTF-8" match as charset=utf-8. Only the start
// of the value is compared, so parameters after it do not matter.
bool namesUtf8(std::string_view contentType) {
    std::string folded;
    for (char c : contentType) {
        if (c != ' ' && c != '\t' && c != '"' && c != '\'') {
            folded += lower(c);
        }
    }
    const std::size_t at = folded.find("charset=");
    if (at == std::string::npos) {
        return false;
    }
    const std::string_view value = std::string_view(folded).substr(at + 8);
    return value.substr(0, 5) == "utf-8" || value.substr(0, 4) == "utf8";
}

} // namespace

std::string FailedConnection(std::string_view code) {
    return std::string(code) + ";" + FailedConnectionText + ";;;";
}

std::string RequestUrl(std::string_view base, std::string_view page, std::string_view query,
                       std::string_view code) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(base.size() + page.size() + query.size() + code.size() * 3);
    url.append(base).append(page).append(query);
    for (char c : code) {
        // A plain char may be signed, and a negative value would index Hex out of range. As
        // unsigned, byte E7 splits into E and 7 and gives %E7.
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            url += c;
        } else {
            url += '%';
            url += Hex[byte >> 4];
            url += Hex[byte & 0x0F];
        }
    }
    return url;
}

std::string PageText(std::string_view body, std::string_view contentType) {
    if (!namesUtf8(contentType)) {
        return std::string(body);
    }
    // UTF-8 writes "Ã" as the two bytes C3 83; only this conversion makes it the single C3 that
    // NotFoundWords holds.
    return win1252::fromUnicode(
        QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())));
}

std::string ParsePage(std::string_view code, std::string_view page, std::string_view currency) {
    std::string text;
    text.reserve(code.size() + 1 + page.size());
    text.append(code).append(";").append(page);

    // Folding a copy leaves text as it came, so the values cut from it keep their letter case.
    std::string capitals = text;
    for (char& c : capitals) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (std::string_view word : NotFoundWords) {
        if (capitals.find(word) != std::string::npos) {
            return std::string();
        }
    }

    // The working text up to its first ";": the code and ";" for every code a terminal
    // can type (digits only).
    std::string answer = text.substr(0, text.find(';') + 1);
    std::string_view rest = text;
    // The search only moves forward, and a missing marker adds nothing, not even a ";". For code
    // 789 and the page "WResp02(Arroz) WResp04(5,99)" the answer grows from "789;" to
    // "789;Arroz;", WResp03 is skipped, and the end is "789;Arroz;5,99;".
    for (std::string_view marker : Markers) {
        const std::size_t at = rest.find(marker);
        if (at == std::string_view::npos) {
            continue;
        }
        rest.remove_prefix(at + marker.size());
        // Without a ")" the value is empty and the next marker is searched right here.
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos) {
            answer += ';';
            continue;
        }
        answer.append(rest.substr(0, close)).append(";");
        rest.remove_prefix(close + 1);
    }
    // The currency serves only as a switch; its text is not compared. A blank after the sign
    // stays: "R$ 5,99" becomes " 5,99".
    if (!currency.empty()) {
        const std::size_t at = answer.find("R$");
        if (at != std::string::npos) {
            answer.erase(at, 2);
        }
    }
    return answer;
}

} // namespace search::web_page
