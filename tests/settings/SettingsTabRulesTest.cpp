/*
 * Checks the rules behind the settings page on plain field values, with no window open. A test
 * fills a SettingsFields, hands it to one settings function that may change it in place, and then
 * compares the fields and the returned value. The default-filling rule runs as a parameterised
 * suite, in which a FillCase carries the fields before the call and what they must hold after it.
 * The sub-page and restart rules take plain values and change nothing here.
 */
#include "settings/SettingsTabRules.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

namespace {

TEST(SubPageOf, TextNetworkAndDatabaseHaveTheirOwnEverythingElseIsTheWebPage) {
    // Choices 0 to 3 map to themselves. The out-of-range values 4, -1 and 255 fall back to page 2,
    // so a bad stored choice still opens a page.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {-1, 2}, {255, 2}};
    for (const auto& [choice, page] : cases) {
        EXPECT_EQ(settings::SubPageOf(choice), page) << choice;
    }
}

TEST(ChooseTable, ShowsTheNameHoldsThePathAndEmptiesTheOtherSystems) {
    SettingsFields f;
    f.edURL = "loja.local";
    f.edPSQ_Externa = "5050";
    f.edRecurso = "CODIGO";
    settings::ChooseTable(f, "/dados/lojas/produtos.txt");
    EXPECT_EQ(f.edTabelaProduto, "produtos.txt");
    EXPECT_EQ(f.TabelaPath, "/dados/lojas/produtos.txt");
    EXPECT_EQ(f.edURL, "");
    EXPECT_EQ(f.edPSQ_Externa, "");
    EXPECT_EQ(f.edRecurso, "CODIGO") << "only the URL and the search port are emptied";
    EXPECT_EQ(f.cbTipoDoArquivo, 0) << "no format chosen: the first";

    // The same fields go through a second call, now with a format set beforehand. The path uses
    // backslashes: on Linux std::filesystem treats those as ordinary characters, so a name cut
    // with it alone would remain the whole path.
    f.cbTipoDoArquivo = 1;
    settings::ChooseTable(f, "C:\\Loja\\tabela.txt");
    EXPECT_EQ(f.edTabelaProduto, "tabela.txt");
    EXPECT_EQ(f.cbTipoDoArquivo, 1) << "a chosen format stays";
}

// One row of the table: focus is the expected return value, the name of the field to focus, and is
// empty when nothing was filled. The last four members are the field values expected after the
// call.
struct FillCase {
    const char* name;
    int subPage;
    SettingsFields before;
    const char* focus;
    const char* url;
    const char* arquivo;
    const char* recurso;
    const char* porta;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FillCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

SettingsFields web(const char* url, const char* arquivo, const char* recurso) {
    SettingsFields f;
    f.edURL = url;
    f.edArquivoHtml = arquivo;
    f.edRecurso = recurso;
    return f;
}

class FillDefaults : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillDefaults, FillsTheEmptyFieldsAndFocusesTheLastFilled) {
    const FillCase& c = GetParam();
    // The parameter is const and shared, so the call works on a copy.
    SettingsFields f = c.before;
    EXPECT_EQ(settings::FillSearchDefaults(c.subPage, f), c.focus);
    EXPECT_EQ(f.edURL, c.url);
    EXPECT_EQ(f.edArquivoHtml, c.arquivo);
    EXPECT_EQ(f.edRecurso, c.recurso);
    EXPECT_EQ(f.edPSQ_Externa, c.porta);
}

// Focus goes to the uppermost of the filled web fields: with file and resource both empty it is
// edArquivoHtml, and with the URL empty too it is edURL. The closing lambda turns the row's name
// into the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillDefaults,
    ::testing::Values(FillCase{"NetworkEmptyPort", 1, {}, "edPSQ_Externa", "", "", "", "5050"},
                      FillCase{"NetworkPortKept", 1, web("", "", ""), "edPSQ_Externa", "", "", "",
                               "5050"},
                      FillCase{"WebAllEmpty",
                               2,
                               {},
                               "edURL",
                               settings::DefaultWebHost,
                               "consultarphp.php",
                               "CODIGO",
                               ""},
                      FillCase{"WebOnlyResourceEmpty", 2, web("loja.local", "p.php", ""),
                               "edRecurso", "loja.local", "p.php", "CODIGO", ""},
                      FillCase{"WebFileAndResourceEmpty", 2, web("loja.local", "", ""),
                               "edArquivoHtml", "loja.local", "consultarphp.php", "CODIGO", ""},
                      FillCase{"WebComplete", 2, web("a", "b", "c"), "", "a", "b", "c", ""},
                      FillCase{"TextFillsNothing", 0, {}, "", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A port that is already there is left alone, and the empty return value means that the focus need
// not move.
TEST(FillDefaults, ANetworkPortTypedStays) {
    SettingsFields f;
    f.edPSQ_Externa = "6060";
    EXPECT_EQ(settings::FillSearchDefaults(1, f), "");
    EXPECT_EQ(f.edPSQ_Externa, "6060");
}

TEST(PortChangeNeedsRestart, OnlyARunningServerWithAChangedPort) {
    // The first argument says whether the server is running. A stopped server gives false even
    // when 1001 became 2001, as there is nothing to restart.
    EXPECT_TRUE(settings::PortChangeNeedsRestart(true, "1001", "2001"));
    EXPECT_FALSE(settings::PortChangeNeedsRestart(true, "1001", "1001"));
    EXPECT_FALSE(settings::PortChangeNeedsRestart(false, "1001", "2001"));
    EXPECT_TRUE(settings::PortChangeNeedsRestart(true, "", "1001")) << "compared as text";
}

} // namespace
