/*
 * Checks how Configuracao.ini is read into settings, shown as window fields and written back. Each
 * test works in a temporary folder of its own, so no state passes from one to the next. Loading
 * fills gaps with defaults and changes nothing on disk, while saving takes a language, a search
 * system and the fields, corrects some of the fields in place and edits the file around the lines
 * it does not own. Several tests therefore compare the whole file byte for byte, and others load
 * it again to see what a reader gets.
 */
#include "settings/SettingsFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The folder is a local object, so the file is read completely before the folder goes away at the
// return.
Settings loadFrom(const std::string& ini) {
    TempFolder folder;
    folder.write("Configuracao.ini", ini);
    return settings::LoadSettings(folder.path());
}

// Fixes the default of each key listed here. The last check makes sure that loading does not
// create the file, which would turn defaults into stored values.
TEST(LoadSettings, MissingFileGivesEveryDefaultAndWritesNothing) {
    TempFolder folder;
    const Settings s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.Porta, 1001);
    EXPECT_EQ(s.Linguagem, 9);
    EXPECT_EQ(s.Sistema_Pesquisa, 0);
    EXPECT_EQ(s.Tabela, "");
    EXPECT_EQ(s.PortaPesquisa, 5050);
    EXPECT_EQ(s.URL, "");
    EXPECT_EQ(s.Arquivo, "");
    EXPECT_EQ(s.Recurso, "?=");
    EXPECT_EQ(s.Consulta, 6);
    EXPECT_EQ(s.Standby, 4);
    EXPECT_EQ(s.NumCaractereLinha, 13);
    EXPECT_EQ(s.Moeda, "R$");
    EXPECT_EQ(s.FoundScreenFile, "Localizado.cfg");
    EXPECT_EQ(s.NotFoundScreenFile, "Nao_Localizado.cfg");
    EXPECT_FALSE(std::filesystem::exists(folder.file("Configuracao.ini")));
}

// [Balanca]: off unless Ativo is 1; an empty or missing value takes its default.
TEST(LoadSettings, BalancaKeys) {
    struct Case {
        const char* name;
        const char* section;
        bool ativo;
        const char* prefixos;
        const char* layout;
    };
    // Section and key names are found in lower case too, and blanks around a value are dropped: "
    // 20,21 " reads as 20,21. An empty value counts as a missing one.
    const Case cases[] = {
        {"Missing", "", false, "2", "2CCCCCXPPPPPD"},
        {"On", "[Balanca]\r\nAtivo=1\r\n", true, "2", "2CCCCCXPPPPPD"},
        {"OnlyOneTurnsItOn", "[Balanca]\r\nAtivo=2\r\n", false, "2", "2CCCCCXPPPPPD"},
        {"NotANumber", "[Balanca]\r\nAtivo=sim\r\n", false, "2", "2CCCCCXPPPPPD"},
        {"OwnValues", "[balanca]\r\nativo=1\r\nPrefixos= 20,21 \r\nLayout=20CCCCWWWWWWD\r\n", true,
         "20,21", "20CCCCWWWWWWD"},
        {"EmptyValuesTakeTheDefaults", "[Balanca]\r\nAtivo=1\r\nPrefixos=\r\nLayout=\r\n", true,
         "2", "2CCCCCXPPPPPD"},
    };
    for (const Case& c : cases) {
        // The [Programa] lines come first in every row, so an empty section text still gives a
        // file with something in it.
        const Settings s = loadFrom(std::string("[Programa]\r\nPorta=1001\r\n") + c.section);
        EXPECT_EQ(s.BalancaAtivo, c.ativo) << c.name;
        EXPECT_EQ(s.BalancaPrefixos, c.prefixos) << c.name;
        EXPECT_EQ(s.BalancaLayout, c.layout) << c.name;
    }
}

// The tipo is text because it is pasted into the file as written, which lets a row use an
// out-of-range number such as 258.
struct UrlCase {
    const char* name;
    const char* tipo;
    const char* url;
    const char* expected;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}

class UrlCompletion : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlCompletion, CompletesOnlyForTheWebSearch) {
    const UrlCase& c = GetParam();
    const Settings s = loadFrom(std::string("[Sistema_Pesquisa]\r\nTipo=") + c.tipo +
                                "\r\nURL=" + c.url + "\r\nRecurso=CODIGO\r\n");
    EXPECT_EQ(s.URL, c.expected);
    EXPECT_EQ(s.Recurso, "?CODIGO=");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlCompletion,
    ::testing::Values(
        UrlCase{"HostAndPath", "2", "loja.local/consulta", "http://loja.local/consulta/"},
        UrlCase{"AlreadyComplete", "2", "http://loja.local/", "http://loja.local/"},
        UrlCase{"HttpsGetsPrefix", "2", "https://loja.local/", "http://https://loja.local/"},
        UrlCase{"CapitalSchemeGetsPrefix", "2", "HTTP://loja.local", "http://HTTP://loja.local/"},
        UrlCase{"Tipo3NotCompleted", "3", "loja.local", "loja.local"},
        UrlCase{"Tipo258CountsAs2", "258", "loja.local", "http://loja.local/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadSettings, DerivationsAndOddValues) {
    // An unknown language number is kept as it is, but the screen files fall back to the default
    // names. A port that is no number gives 1001.
    Settings s =
        loadFrom("[Programa]\r\nLinguagem=12\r\nPorta=abc\r\n[Sistema_Pesquisa]\r\nTipo=258\r\n");
    EXPECT_EQ(s.Linguagem, 12);
    EXPECT_EQ(s.FoundScreenFile, "Localizado.cfg");
    EXPECT_EQ(s.Porta, 1001);
    EXPECT_EQ(s.Sistema_Pesquisa, 2); // modulo 256

    // The language picks both screen file names: 10 gives the Found pair and 11 the Ubicado pair.
    // The lower and upper case spellings show that names in the file are matched without regard to
    // case.
    s = loadFrom("[programa]\r\nlinguagem=10\r\n");
    EXPECT_EQ(s.FoundScreenFile, "Found.cfg");
    EXPECT_EQ(s.NotFoundScreenFile, "Not_Found.cfg");
    s = loadFrom("[PROGRAMA]\r\nLINGUAGEM=11\r\n");
    EXPECT_EQ(s.FoundScreenFile, "Ubicado.cfg");
    EXPECT_EQ(s.NotFoundScreenFile, "No_Ubicado.cfg");
}

TEST(LoadSettings, GarbageLongLinesAndDuplicatedSectionsGiveDefaultsOrFirstValues) {
    // The length 12 is given because the text starts with a zero byte, which would otherwise end
    // it at once: three odd bytes, seven letters and CR LF.
    std::string ini =
        std::string("\x00\xff\x01garbage\r\n", 12) + std::string(1 << 20, 'z') + "\r\n";
    ini += "[Mensagem]\r\nConsulta=9\r\nMoeda=" + std::string(1 << 20, 'M') + "\r\n";
    // Repeats the section with other values: Consulta must stay 9, and Standby, found only here,
    // must stay at its default.
    ini += "[Mensagem]\r\nConsulta=1\r\nStandby=2\r\n";
    const Settings s = loadFrom(ini);
    EXPECT_EQ(s.Consulta, 9);
    EXPECT_EQ(s.Standby, 4); // only the first [Mensagem] counts
    // The value of 1048576 letters must come back whole, not cut at some buffer size.
    EXPECT_EQ(s.Moeda.size(), std::size_t{1} << 20);
    EXPECT_EQ(s.Porta, 1001);
}

// The same missing key gives "$" to the window and "R$" to the running program, so the two loaders
// cannot share one table of defaults without telling them apart.
TEST(LoadSettingsFields, WindowDefaultsDifferFromMemoryDefaults) {
    TempFolder folder;
    folder.write("Configuracao.ini", "[Sistema_Pesquisa]\r\nTipo=2\r\n");
    const SettingsFields f = settings::LoadSettingsFields(folder.path());
    EXPECT_EQ(f.edMoeda, "$");
    EXPECT_EQ(f.edRecurso, "CODIGO");
    EXPECT_EQ(f.edArquivoHtml, "consultarphp.php");
    // Compared with the key's own shown text, so a change of that text does not need a change
    // here.
    EXPECT_EQ(f.edURL, settings::keys::URL.shown);
    EXPECT_EQ(f.edPorta, "1001");
    EXPECT_EQ(settings::LoadSettings(folder.path()).Moeda, "R$");
}

TEST(SaveSettings, TextTableWithDefaultsWritesTheExactLayoutOfANewFile) {
    TempFolder folder;
    SettingsFields f;
    // The full path is what gets written as Tabela; edTabelaProduto holds only the file name.
    f.TabelaPath = "/dados/produtos.txt";
    f.edTabelaProduto = "produtos.txt";
    f.edTempoConsulta = "0"; // replaced by the default
    f.edMoeda = "R$";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 0, f));
    // A new file gets its sections in this order, lines ended by CR LF, and an empty line between
    // sections but none after the last. Only the keys of the chosen search system are written,
    // here Formato and Tabela.
    EXPECT_EQ(folder.read("Configuracao.ini"), "[Programa]\r\n"
                                               "Linguagem=9\r\n"
                                               "Porta=1001\r\n"
                                               "\r\n"
                                               "[Sistema_Pesquisa]\r\n"
                                               "Tipo=0\r\n"
                                               "Formato=0\r\n"
                                               "Tabela=/dados/produtos.txt\r\n"
                                               "\r\n"
                                               "[Mensagem]\r\n"
                                               "Consulta=6\r\n"
                                               "Standby=4\r\n"
                                               "NumCaractereLinha=13\r\n"
                                               "Moeda=R$\r\n");
    // The save corrects the caller's fields as well, so they hold what the file now holds: the
    // empty port became 1001 and the 0 became 6.
    EXPECT_EQ(f.edPorta, "1001");
    EXPECT_EQ(f.edTempoConsulta, "6");
    const Settings s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.Tabela, "/dados/produtos.txt");
    EXPECT_EQ(s.Porta, 1001);
}

// Save writes what the window shows into the file as it stands: the keys of the other
// search systems, sections and keys the window does not know, and the layout of the lines
// it does not write stay as they were.
TEST(SaveSettings, KeepsEverySectionAndKeyThatTheWindowDoesNotShow) {
    TempFolder folder;
    // The c after \xe9 is written as \x63 because it is a hex digit itself and would be taken into
    // the escape before it.
    const std::string before = "; notas do t\xe9\x63nico\r\n"
                               "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n"
                               "[Sistema_Pesquisa]\r\nTipo=3\r\nTabela=/dados/t.txt\r\n"
                               "[Banco_Dados]\r\nDriver=QPSQL\r\nServidor=db.loja\r\n"
                               "Senha=segredo\r\nExtra=1\r\n"
                               "[Registro]\r\nAtivo=0\r\nDias=30\r\n"
                               "[Velho]\r\nChave=valor\r\n"
                               "[Mensagem]\r\nConsulta=6\r\n";
    folder.write("Configuracao.ini", before);
    SettingsFields f;
    f.edPorta = "2001";
    // An empty currency is a valid choice: it is written as "Moeda=" and not replaced by a
    // default.
    f.edMoeda = "";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 10, 1, f));
    // Known keys are changed where they stand, and missing ones go to the end of their section, as
    // Porta and Permitidos do behind Tabela. No empty lines are added, because the existing
    // sections had none between them.
    EXPECT_EQ(folder.read("Configuracao.ini"),
              "; notas do t\xe9\x63nico\r\n"
              "[Programa]\r\nLinguagem=10\r\nPorta=2001\r\n"
              "[Sistema_Pesquisa]\r\nTipo=1\r\nTabela=/dados/t.txt\r\nPorta=5050\r\n"
              "Permitidos=127.0.0.1\r\n"
              "[Banco_Dados]\r\nDriver=QPSQL\r\nServidor=db.loja\r\nSenha=segredo\r\nExtra=1\r\n"
              "[Registro]\r\nAtivo=0\r\nDias=30\r\n"
              "[Velho]\r\nChave=valor\r\n"
              "[Mensagem]\r\nConsulta=6\r\nStandby=4\r\nNumCaractereLinha=13\r\nMoeda=\r\n");
    EXPECT_EQ(settings::LoadSettings(folder.path()).Tabela, "/dados/t.txt");

    // Another system (4 counts as the web search) writes only its search system.
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 4, f));
    const Settings s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.Sistema_Pesquisa, 4);
    // These values come from the file, not from the fields of this save: the port was written by
    // the save before, and the password was there from the start.
    EXPECT_EQ(s.PortaPesquisa, 5050);
    EXPECT_EQ(s.BancoSenha, "segredo");
    EXPECT_FALSE(s.RegistroAtivo);
}

// The database page never shows the stored password: an empty password box keeps it, a
// typed one replaces it; a load and save with no edit changes nothing the reader sees.
TEST(SaveSettings, DatabaseKeysRoundTripAndAnEmptyPasswordKeepsTheStoredOne) {
    TempFolder folder;
    // Written in the layout that a save produces, with every key the database search writes, so
    // that the comparison further down can ask for identical bytes.
    folder.write("Configuracao.ini", "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n\r\n"
                                     "[Sistema_Pesquisa]\r\nTipo=3\r\n\r\n"
                                     "[Banco_Dados]\r\nDriver=QPSQL\r\nServidor=db.loja\r\n"
                                     "Porta=5432\r\nBase=loja\r\nUsuario=leitor\r\n"
                                     "Senha=segredo\r\nConsulta=SELECT d, p, o FROM t WHERE c = "
                                     ":codigo\r\nTempoLimite=7\r\n\r\n"
                                     "[Mensagem]\r\nConsulta=6\r\nStandby=4\r\n"
                                     "NumCaractereLinha=13\r\nMoeda=R$\r\n");
    const std::string before = folder.read("Configuracao.ini");
    SettingsFields f = settings::LoadSettingsFields(folder.path());
    EXPECT_EQ(f.edBancoServidor, "db.loja");
    f.edBancoSenha.clear(); // what the window gives back: the box stays empty
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 3, f));
    EXPECT_EQ(folder.read("Configuracao.ini"), before);

    // A typed password replaces the stored one. The file holds a secret, so its mode must then be
    // read and write for the owner and nothing for others.
    f.edBancoSenha = "nova";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 3, f));
    EXPECT_EQ(settings::LoadSettings(folder.path()).BancoSenha, "nova");
    EXPECT_EQ(std::filesystem::status(folder.file("Configuracao.ini")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The console's keys read with their defaults; a file holding its token is kept owner-only
// by every save (a save with no edit of the section leaves its lines as they are).
TEST(SaveSettings, ConsoleKeysAndAFileWithItsTokenKeptOwnerOnly) {
    TempFolder folder;
    // With no file in the folder these four reads show the defaults: port 8081, active, this
    // machine only, and no token.
    EXPECT_EQ(settings::LoadSettings(folder.path()).ConsolePorta, 8081);
    EXPECT_TRUE(settings::LoadSettings(folder.path()).ConsoleAtivo);
    EXPECT_EQ(settings::LoadSettings(folder.path()).ConsolePermitidos, "127.0.0.1");
    EXPECT_EQ(settings::LoadSettings(folder.path()).ConsoleToken, "");
    folder.write("Configuracao.ini", "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n\r\n"
                                     "[Console]\r\nPorta=9090\r\nAtivo=0\r\n"
                                     "Permitidos=10.0.0.5, 127.0.0.1\r\nToken=abc123\r\n");
    // Opens the file to group and others first, so the owner-only mode found at the end has to
    // come from the save.
    std::filesystem::permissions(
        folder.file("Configuracao.ini"),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
            std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    const Settings s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.ConsolePorta, 9090);
    EXPECT_FALSE(s.ConsoleAtivo);
    EXPECT_EQ(s.ConsolePermitidos, "10.0.0.5, 127.0.0.1");
    EXPECT_EQ(s.ConsoleToken, "abc123");
    // The fields are loaded from the file and saved unchanged, so the save has no new token to
    // write and must still tighten the mode.
    SettingsFields f = settings::LoadSettingsFields(folder.path());
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 0, f));
    EXPECT_EQ(settings::LoadSettings(folder.path()).ConsoleToken, "abc123");
    EXPECT_EQ(std::filesystem::status(folder.file("Configuracao.ini")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The query log, web console and weighed labels keys: a record as the loader gives it
// writes nothing back, however the file writes them; a changed value is written in its
// section, a new section ending with an empty line; an empty secret keeps the stored one.
TEST(SaveSettings, ServiceKeysAreWrittenOnlyWhereTheyDifferFromTheFile) {
    TempFolder folder;
    const std::string base = "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n\r\n"
                             "[Sistema_Pesquisa]\r\nTipo=4\r\n\r\n"
                             "[Mensagem]\r\nConsulta=6\r\nStandby=4\r\nNumCaractereLinha=13\r\n"
                             "Moeda=R$\r\n";
    // Unusual on purpose: a lower case section name, a comment line, blanks around the equals sign
    // and a value that is no number. Rewriting any of these lines in a tidy form would break the
    // comparison below.
    const std::string registro = "[registro]\r\n;dias\r\ndias = 30\r\nAtivo=sim\r\n"
                                 "Senha=antiga\r\n";
    folder.write("Configuracao.ini", base + registro);
    SettingsFields f = settings::LoadSettingsFields(folder.path());
    EXPECT_EQ(f.edRegistroDias, "30");
    EXPECT_EQ(f.edConsolePorta, "8081") << "missing: its default";
    // Nothing differs from what was loaded, so the file must come out byte for byte the same, and
    // the missing [Console] section must not be created to hold its defaults.
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 4, f));
    EXPECT_EQ(folder.read("Configuracao.ini"), base + registro);

    f.edRegistroSenha = "";
    f.edRegistroLoja = "Centro";
    f.edBalancaPrefixos = "20,21";
    f.edConsolePorta = "8081"; // the default of a missing key: not written
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 4, f));
    // Loja goes to the end of the section that exists under its lower case name, not into a second
    // [Registro]. [Balanca] is new, so it is added at the end with just the changed key.
    EXPECT_EQ(folder.read("Configuracao.ini"),
              base + registro + "Loja=Centro\r\n[Balanca]\r\nPrefixos=20,21\r\n\r\n");
    EXPECT_EQ(settings::LoadSettings(folder.path()).RegistroSenha, "antiga");
}

// The chain's log: the local log alone unless a driver is named; an empty Driver is the
// default, every other key as written.
TEST(LoadSettings, ChainLogKeys) {
    // A section without a driver gives the local log, with port 0 and no store name.
    const Settings none = loadFrom("[Registro]\r\nAtivo=1\r\n");
    EXPECT_EQ(none.RegistroDriver, "QSQLITE");
    EXPECT_EQ(none.RegistroPorta, 0);
    EXPECT_EQ(none.RegistroLoja, "");
    EXPECT_EQ(loadFrom("[Registro]\r\nDriver=\r\n").RegistroDriver, "QSQLITE");
    // Blanks around the password are dropped but the one inside is kept, so " s3 nha " reads as
    // "s3 nha". The accented bytes of the store name come through unchanged.
    const Settings s = loadFrom("[Registro]\r\nDriver=QPSQL\r\nServidor=rede.matriz\r\n"
                                "Porta=6432\r\nBase=rede\r\nUsuario=loja7\r\n"
                                "Senha= s3 nha \r\nLoja=Loja S\xe3o Jos\xe9\r\n");
    EXPECT_EQ(s.RegistroDriver, "QPSQL");
    EXPECT_EQ(s.RegistroServidor, "rede.matriz");
    EXPECT_EQ(s.RegistroPorta, 6432);
    EXPECT_EQ(s.RegistroBase, "rede");
    EXPECT_EQ(s.RegistroUsuario, "loja7");
    EXPECT_EQ(s.RegistroSenha, "s3 nha");
    EXPECT_EQ(s.RegistroLoja, "Loja S\xe3o Jos\xe9");
}

// The window shows no [Registro] key: its Save keeps them all as written, and a file
// holding the chain log's password becomes readable by its owner only.
TEST(SaveSettings, KeepsTheChainLogKeysAndItsPasswordOwnerOnly) {
    TempFolder folder;
    // Kept as one text so that the check after the save can look for the whole block: same lines,
    // same order, nothing put in between.
    const std::string chain = "[Registro]\r\nAtivo=1\r\nDriver=QPSQL\r\nServidor=rede.matriz\r\n"
                              "Senha=segredo\r\nLoja=Centro\r\n";
    folder.write("Configuracao.ini", "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n" + chain);
    std::filesystem::permissions(
        folder.file("Configuracao.ini"),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
            std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    // Not loaded from the file, so the fields know nothing of the section above, and it must
    // survive all the same.
    SettingsFields f;
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 2, f));
    const std::string after = folder.read("Configuracao.ini");
    EXPECT_NE(after.find(chain), std::string::npos) << after;
    EXPECT_EQ(std::filesystem::status(folder.file("Configuracao.ini")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A new file for the database search has its sections apart, as the other systems'.
TEST(SaveSettings, DatabaseSearchInANewFile) {
    TempFolder folder;
    // Only the server is filled in. Driver, query and time limit get defaults, while port, base
    // and user are written empty because they have none. There is no Senha line, since an empty
    // password is not written.
    SettingsFields f;
    f.edBancoServidor = "db";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 3, f));
    EXPECT_EQ(folder.read("Configuracao.ini"),
              "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n\r\n"
              "[Sistema_Pesquisa]\r\nTipo=3\r\n\r\n"
              "[Banco_Dados]\r\nDriver=QSQLITE\r\nServidor=db\r\nPorta=\r\nBase=\r\n"
              "Usuario=\r\nConsulta=SELECT descricao, preco, observacao FROM produtos WHERE "
              "codigo = :codigo\r\nTempoLimite=5\r\n\r\n"
              "[Mensagem]\r\nConsulta=6\r\nStandby=4\r\nNumCaractereLinha=13\r\nMoeda=\r\n");
}

struct SearchKeyCase {
    const char* name;
    const char* ini;
    const char* permitidos;
    int tempoLimite;
};

void PrintTo(const SearchKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchProgramKeys : public ::testing::TestWithParam<SearchKeyCase> {};

// Both keys are checked in each row, so a row that sets one of them also shows that the other
// keeps its default.
TEST_P(SearchProgramKeys, AreReadWithTheirDefaults) {
    const Settings s = loadFrom(GetParam().ini);
    EXPECT_EQ(s.Permitidos, GetParam().permitidos);
    EXPECT_EQ(s.TempoLimite, GetParam().tempoLimite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchProgramKeys,
    ::testing::Values(
        SearchKeyCase{"Missing", "", "127.0.0.1", 8},
        SearchKeyCase{"Given",
                      "[sistema_pesquisa]\r\npermitidos=10.0.0.5,10.0.0.6\r\nTEMPOLIMITE=15\r\n",
                      "10.0.0.5,10.0.0.6", 15},
        SearchKeyCase{"EmptyListAndZero", "[Sistema_Pesquisa]\r\nPermitidos=\r\nTempoLimite=0\r\n",
                      "127.0.0.1", 8},
        SearchKeyCase{"NotANumber", "[Sistema_Pesquisa]\r\nTempoLimite=oito\r\n", "127.0.0.1", 8},
        SearchKeyCase{"Negative", "[Sistema_Pesquisa]\r\nTempoLimite=-3\r\n", "127.0.0.1", 8},
        SearchKeyCase{"OtherSectionIgnored",
                      "[Mensagem]\r\nPermitidos=1.1.1.1\r\nTempoLimite=3\r\n", "127.0.0.1", 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveSettings, AllowedAddressesOnlyWithTheExternalSearchTimeLimitOnlyWithTheWeb) {
    TempFolder folder;
    SettingsFields f;
    f.edPermitidos = "";     // filled with the default
    f.edTempoLimite = "abc"; // filled with the default
    f.edURL = "loja.local";
    f.edArquivoHtml = "p.php";
    f.edRecurso = "COD";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 2, f));
    EXPECT_EQ(folder.read("Configuracao.ini"),
              "[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n"
              "URL=loja.local\r\nArquivo=p.php\r\nRecurso=COD\r\nTempoLimite=8\r\n\r\n"
              "[Mensagem]\r\nConsulta=6\r\nStandby=4\r\nNumCaractereLinha=13\r\nMoeda=\r\n");
    EXPECT_EQ(f.edTempoLimite, "8") << "the window shows what was written";
    EXPECT_EQ(f.edPermitidos, "") << "not the web search's field";

    f.edTempoLimite = "20";
    f.edPermitidos = "192.168.0.7,192.168.0.8";
    // Saves both fields with values, but for the web search only the time limit may reach the
    // file.
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 2, f));
    Settings s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.TempoLimite, 20);
    EXPECT_EQ(s.Permitidos, "127.0.0.1") << "not written with the web search";
    EXPECT_EQ(settings::LoadSettingsFields(folder.path()).edTempoLimite, "20");

    // Now the external search is saved, so the addresses are written and the 20 from the web
    // search stays in the file untouched.
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 1, f));
    s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.Permitidos, "192.168.0.7,192.168.0.8");
    EXPECT_EQ(s.TempoLimite, 20) << "not written with the external search: kept";
    // The window is filled for the stored search system alone, which is why the time limit is
    // empty here although the file still holds 20.
    const SettingsFields shown = settings::LoadSettingsFields(folder.path());
    EXPECT_EQ(shown.edPermitidos, "192.168.0.7,192.168.0.8");
    EXPECT_EQ(shown.edTempoLimite, "") << "the web page is not filled for the external search";

    // With the external search the empty list is a field of its own page, so this time the save
    // fills in the default and hands it back.
    f.edPermitidos.clear();
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 1, f));
    EXPECT_EQ(f.edPermitidos, "127.0.0.1");

    f.TabelaPath = "/t.txt";
    f.edTabelaProduto = "t.txt";
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 0, f));
    s = settings::LoadSettings(folder.path());
    EXPECT_EQ(s.Permitidos, "127.0.0.1") << "kept as the file had it";
    EXPECT_EQ(s.Tabela, "/t.txt");
}

TEST(SaveSettings, EmptyTableRunsTheChooser) {
    TempFolder folder;
    SettingsFields f;
    int asked = 0;
    // The chooser is called once, during the save and before the table is written. It gets the
    // fields by reference, so what it fills in is what the file receives.
    ASSERT_TRUE(settings::SaveSettings(folder.path(), 9, 0, f, [&](SettingsFields& fields) {
        ++asked;
        fields.TabelaPath = "/t.txt";
        fields.edTabelaProduto = "t.txt";
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(settings::LoadSettings(folder.path()).Tabela, "/t.txt");
}

TEST(SaveSettings, FailedWriteKeepsTheOldFile) {
    TempFolder folder;
    // Differs from what the save would write, so a file that was partly or fully replaced could
    // not pass for the old one.
    const std::string old = "[Programa]\r\nPorta=3000\r\n";
    folder.write("Configuracao.ini", old);
    SettingsFields f;
    f.TabelaPath = "/t.txt";
    f.edTabelaProduto = "t.txt";
    {
        // The disk fills up after 20 bytes of the new content.
        FileSizeLimit full(20);
        // The limit ends with this block, so the file is looked at under normal conditions. The
        // failure has to be reported as false.
        EXPECT_FALSE(settings::SaveSettings(folder.path(), 9, 0, f));
    }
    EXPECT_EQ(folder.read("Configuracao.ini"), old);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path().filename(),
              "Configuracao.ini"); // no temporary file left behind
}

} // namespace
