/*
 * Checks the pure text steps of a web query, without a network: building the request address,
 * bringing the received bytes to Windows-1252, turning the page into an answer string and making
 * the answer for a failed connection. In a query they follow one another: the code goes into the
 * address, the page comes back as bytes with a content type, and the converted text is parsed. An
 * empty answer string means that the product was not found, so a page without markers still has to
 * give the code and a semicolon.
 */
#include "search/WebPage.h"

#include <gtest/gtest.h>

namespace {

using namespace search::web_page;

struct PageCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::string code;
    std::string page;
    // Works as a switch: when it is not empty, the first "R$" of the page is removed, even if the
    // currency is just "$". An empty one leaves the page as it is.
    std::string currency;
    std::string answer;
};

// The not-found words are looked for first, in the whole page and with a to z folded to capitals,
// so one inside a description also empties the answer. Then WResp02 to WResp09 are searched in
// that order, each from where the last value ended. A marker that is not found adds nothing and
// leaves the position alone: with "WResp03(990)WResp04(OFERTA)" the price moves into the
// description's place and the answer is "123;990;OFERTA;". WResp10 is ignored.
const PageCase PageCases[] = {
    {"WorkedPage", "123", "WResp02(ARROZ 5KG)WResp03(990)WResp04(OFERTA)", "R$",
     "123;ARROZ 5KG;990;OFERTA;"},
    {"MarkersInsideMarkup", "7891", "<html><b>WResp02(FEIJAO)</b><i>WResp03(799)</i>\r\n</html>",
     "R$", "7891;FEIJAO;799;"},
    // WResp03 stands before the description's value: it is no longer found after it.
    {"MarkersOutOfOrder", "123", "WResp03(990)WResp02(ARROZ 5KG)WResp04(OFERTA)", "R$",
     "123;ARROZ 5KG;OFERTA;"},
    {"CurrencySetRemovesRS", "123", "WResp02(ARROZ)WResp03(R$ 9,90)", "R$", "123;ARROZ; 9,90;"},
    {"EmptyCurrencyKeepsRS", "123", "WResp02(ARROZ)WResp03(R$ 9,90)", "", "123;ARROZ;R$ 9,90;"},
    {"OnlyFirstRSGoesEvenInDescription", "123", "WResp02(VALE R$ 5)WResp03(R$ 9,90)", "$",
     "123;VALE  5;R$ 9,90;"},
    {"SmallLettersNotFound", "123", "<p>Produto nao localizado</p>", "R$", ""},
    {"MixedCaseAroundCapitalATilde", "123", "Produto N\xC3o Cadastrado", "R$", ""},
    {"CapitalATildeNotFound", "123", "PRODUTO N\xC3O ENCONTRADO WResp02(X)", "R$", ""},
    // "ã" (E3) is not folded to "Ã" (C3): the page reads as found, without markers.
    {"SmallATildeIsNotFolded", "123", "Produto n\xE3o localizado", "R$", "123;"},
    {"NotFoundWordInDescription", "123", "WResp02(CERVEJA SEM RETORNO)WResp03(450)", "R$", ""},
    {"EachOtherNotFoundWord", "1", "sem registro|", "", ""},
    {"SemCadastro", "1", "x Sem Cadastro x", "", ""},
    {"SemResposta", "1", "SEM RESPOSTA", "", ""},
    {"NaoEncontrado", "1", "nao encontrado", "", ""},
    {"NotFoundWordSplitByMarkupIsFound", "1", "NAO <b>LOCALIZADO</b>", "", "1;"},
    {"NoMarker", "123", "<html><body>ok</body></html>", "R$", "123;"},
    {"EmptyPage", "123", "", "R$", "123;"},
    // A value runs to the next ")", past a marker that stands inside it.
    {"MarkerInsideAValue", "123", "WResp02(ARROZ WResp03(990)WResp04(X)", "R$",
     "123;ARROZ WResp03(990;X;"},
    // With no ")" left the value is empty and the next marker is searched right after it.
    {"MarkerWithoutClose", "123", "WResp02(ARROZ WResp03(990 WResp04(X", "R$", "123;;;;"},
    {"LastMarkerWithoutClose", "123", "WResp02(ARROZ)WResp03(990", "R$", "123;ARROZ;;"},
    {"MissingDescriptionShiftsLeft", "123", "WResp03(990)WResp04(OFERTA)", "R$", "123;990;OFERTA;"},
    {"AllEightMarkers", "9",
     "WResp02(a)WResp03(b)WResp04(c)WResp05(d)WResp06(e)WResp07(f)WResp08(g)WResp09(h)WResp10(i)",
     "R$", "9;a;b;c;d;e;f;g;h;"},
    {"MarkersAreCaseSensitive", "123", "wresp02(ARROZ)WRESP03(990)", "R$", "123;"},
    {"SemicolonInValueSplitsIt", "123", "WResp02(A;B)WResp03(1)", "R$", "123;A;B;1;"},
    {"RepeatedMarkerTakesFirst", "123", "WResp02(A)WResp02(B)WResp03(1)", "R$", "123;A;1;"},
    {"EmptyCode", "", "WResp02(A)", "R$", ";A;"},
    {"DelCode", "\x7f", "WResp02(A)", "R$", "\x7f;A;"},
};

// GoogleTest finds this function by the type's namespace and shows the name in its messages;
// without it the raw bytes of the struct would be printed.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class ParsePageTable : public ::testing::TestWithParam<PageCase> {};

TEST_P(ParsePageTable, GivesTheAnswerString) {
    const PageCase& c = GetParam();
    EXPECT_EQ(ParsePage(c.code, c.page, c.currency), c.answer);
}

INSTANTIATE_TEST_SUITE_P(WebPage, ParsePageTable, ::testing::ValuesIn(PageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebPage, RequestUrlEncodesAllButUnreservedBytes) {
    // The base already ends in the page's name, so the expected address holds it twice: the parts
    // are joined as given, and just the code is encoded.
    const std::string base = "http://127.0.0.1:8/consultarphp.php/";
    const std::string page = "consultarphp.php";
    const std::string query = "?CODIGO=";
    const std::string prefix = base + page + query;
    // The last code is built with its length of 3, because a plain literal would end at the zero
    // byte and lose the byte after it.
    const std::pair<std::string, std::string> cases[] = {
        {"7891234567890", "7891234567890"},
        {"", ""},
        {"\x7f", "%7F"},
        {"Az09-._~", "Az09-._~"},
        {"1 2/3?&=#%+", "1%202%2F3%3F%26%3D%23%25%2B"},
        {std::string("\xE3\x00\xFF", 3), "%E3%00%FF"},
    };
    for (const auto& [code, encoded] : cases) {
        EXPECT_EQ(RequestUrl(base, page, query, code), prefix + encoded) << code;
    }
    // Empty parts add nothing, and no slash or question mark is put in for them.
    EXPECT_EQ(RequestUrl("", "", "?=", "12"), "?=12");
}

TEST(WebPage, PageTextDecodesUtf8OnlyWhenTheCharsetSaysSo) {
    // The same text in both encodings: "Ã" is C3 83 in UTF-8 and C3 in Windows-1252, and the euro
    // sign is E2 82 AC against 80.
    const std::string utf8 = "N\xC3\x83O LOCALIZADO \xE2\x82\xAC";
    const std::string cp1252 = "N\xC3O LOCALIZADO \x80";
    // Letter case, quotes and the hyphen of the charset do not matter. With another charset or
    // none the bytes must come back unchanged, so the expected text there is the input itself.
    const std::pair<std::string, std::string> cases[] = {
        {"text/html; charset=UTF-8", cp1252},
        {"text/html;charset=utf-8", cp1252},
        {"text/html; charset=\"utf-8\"", cp1252},
        {"text/html; CHARSET=utf8", cp1252},
        {"text/html; charset=windows-1252", utf8},
        {"text/html; charset=iso-8859-1", utf8},
        {"text/html", utf8},
        {"", utf8},
    };
    for (const auto& [contentType, text] : cases) {
        EXPECT_EQ(PageText(utf8, contentType), text) << contentType;
    }
}

TEST(WebPage, CapitalATildeNotFoundInEitherEncoding) {
    // Without the conversion the byte 83 would stand between "Ã" and "O", the not-found word would
    // not match and the answer would be "1;".
    EXPECT_EQ(ParsePage("1", PageText("N\xC3\x83O LOCALIZADO", "text/html; charset=utf-8"), "R$"),
              "");
    EXPECT_EQ(ParsePage("1", PageText("N\xC3O LOCALIZADO", "text/html"), "R$"), "");
    // A UTF-8 page read as UTF-8 keeps its small "ã" unfolded, as a Windows-1252 page does.
    EXPECT_EQ(ParsePage("1", PageText("n\xC3\xA3o localizado", "text/html; charset=utf-8"), "R$"),
              "1;");
}

TEST(WebPage, FailedConnectionIsTheCodeAndTheFixedText) {
    // Four fields, each closed by a semicolon, as in a full answer: the code, the text and two
    // empty ones. It is not empty, which keeps a failure apart from a product not found.
    EXPECT_EQ(FailedConnection("123"), "123;Failed Connection;;;");
    EXPECT_EQ(FailedConnection(""), ";Failed Connection;;;");
}

} // namespace
