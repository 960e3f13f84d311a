#include "search/ProductTable.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {

struct SearchCase {
    const char* name;
    std::string table;
    std::string code;
    std::string answer;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class PesquisaTextoTest : public ::testing::TestWithParam<SearchCase> {};

// Every case runs with the normal buffer and with buffers small enough to cut lines and
// codes at every chunk edge.
TEST_P(PesquisaTextoTest, AnswersByteForByte) {
    const SearchCase& c = GetParam();
    TempFolder folder;
    folder.write("tabela.txt", c.table);
    EXPECT_EQ(search::PesquisaTexto(folder.file("tabela.txt"), c.code), c.answer);
    for (std::size_t buffer : {1u, 7u, 16u, 17u, 33u}) {
        EXPECT_EQ(search::PesquisaTexto(folder.file("tabela.txt"), c.code, buffer), c.answer)
            << "buffer " << buffer;
    }
}

const std::string Table = "123;ARROZ;990;OFERTA\r\n"
                          "7891;FEIJAO;799;\r\n"
                          "456;12 OVOS;1200;ver 123\r\n"
                          "123 ;ESPACO;1;\r\n"
                          "0789;ZEROS;2;\r\n"
                          "7891;SEGUNDO;1;\r\n"
                          "999\r\n"
                          "555;FIM";

INSTANTIATE_TEST_SUITE_P(
    Cases, PesquisaTextoTest,
    ::testing::Values(
        SearchCase{"FirstLineGetsOneSemicolon", Table, "123", "123;ARROZ;990;OFERTA;"},
        SearchCase{"TrailingSemicolonDoubled", "123;ARROZ;990;\r\n", "123", "123;ARROZ;990;;"},
        SearchCase{"PrefixOfCodeDoesNotMatch", Table, "12", ""},
        SearchCase{"CodeOnlyInDescriptionDoesNotMatch", Table, "12 OVOS", ""},
        SearchCase{"FirstDuplicateWins", Table, "7891", "7891;FEIJAO;799;;"},
        SearchCase{"LeadingZerosCount", Table, "789", ""},
        SearchCase{"LeadingZeroCodeMatchesItsLine", Table, "0789", "0789;ZEROS;2;;"},
        SearchCase{"TrailingSpaceInFieldCounts", Table, "123 ", "123 ;ESPACO;1;;"},
        SearchCase{"LineWithoutSemicolonNeverFound", Table, "999", ""},
        SearchCase{"LastLineWithoutLineEnd", Table, "555", "555;FIM;"},
        SearchCase{"NotInTable", Table, "42", ""},
        SearchCase{"EmptyCode", Table, "", ""},
        SearchCase{"EmptyFile", "", "123", ""},
        SearchCase{"LfOnlyFileIsOneLine", "1;A;1\n2;B;2\n", "1", "1;A;1\n2;B;2\n;"},
        SearchCase{"LfOnlyFileLaterCodesNotFound", "1;A;1\n2;B;2\n", "2", ""},
        SearchCase{"BareCrEndsLine", "9;X\r2;Y;5\r", "2", "2;Y;5;"},
        SearchCase{"LfAfterCrIsLineEndOnly", "9;X\r\n\n2;Y\r\n", "2", ""},
        SearchCase{"CtrlZEndsTheFile", "1;A\r\n\x1a" "2;B\r\n", "2", ""},
        SearchCase{"CtrlZEndsTheMatchedLine", "1;A;5\x1a;rest\r\n", "1", "1;A;5;"},
        SearchCase{"NulAndHighBytesKept", std::string("5;\xe7\0\xff;1\r\n", 9), "5",
                   std::string("5;\xe7\0\xff;1;", 8)},
        SearchCase{"DelCode", "\x7f;APAGAR\r\n", "\x7f", "\x7f;APAGAR;"},
        SearchCase{"CodeWithSemicolonNeverMatches", "1;2;3\r\n", "1;2", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PesquisaTexto, MissingFileOrEmptyPathIsNotConfigured) {
    TempFolder folder;
    EXPECT_EQ(search::PesquisaTexto("", "123"), ";Configure o Sistema!;;;");
    EXPECT_EQ(search::PesquisaTexto(folder.file("nada.txt"), "123"), ";Configure o Sistema!;;;");
    // A folder is no table file.
    EXPECT_EQ(search::PesquisaTexto(folder.path(), "123"), ";Configure o Sistema!;;;");
}

TEST(PesquisaTexto, FileThatCannotBeReadGivesTheEmptyAnswer) {
    // /proc/self/mem exists and opens, but reading its first page fails: the same path as
    // a table that vanishes or breaks between the existence check and the read.
    EXPECT_EQ(search::PesquisaTexto("/proc/self/mem", "1"), "");
    if (::geteuid() != 0) { // root reads whatever the permissions say
        TempFolder folder;
        folder.write("t.txt", "1;A\r\n");
        std::filesystem::permissions(folder.file("t.txt"), std::filesystem::perms::none);
        EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "1"), "");
    }
}

TEST(PesquisaTexto, EditedTableTakesEffectAtTheNextSearch) {
    TempFolder folder;
    folder.write("t.txt", "1;VELHO\r\n");
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "1"), "1;VELHO;");
    folder.write("t.txt", "1;NOVO\r\n");
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "1"), "1;NOVO;");
}

TEST(PesquisaTexto, SingleHugeLineIsReturnedWhole) {
    TempFolder folder;
    std::string line = "77;" + std::string(50u << 20, 'D');
    folder.write("t.txt", "1;A\r\n" + line + "\r\n2;B\r\n");
    const std::string answer = search::PesquisaTexto(folder.file("t.txt"), "77");
    ASSERT_EQ(answer.size(), line.size() + 1);
    EXPECT_EQ(answer.compare(0, line.size(), line), 0);
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "2"), "2;B;");
}

} // namespace

namespace {

// The line rules written out plainly, one line at a time: the reference that the fast
// scan must agree with byte for byte.
std::string referenceSearch(const std::string& file, const std::string& code) {
    std::string content = file.substr(0, file.find('\x1a'));
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t cr = content.find('\r', pos);
        const std::string line = content.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos);
        if (!code.empty() && line.find(code) != std::string::npos &&
            line.find(';') != std::string::npos && line.substr(0, line.find(';')) == code) {
            return line + ";";
        }
        if (cr == std::string::npos) {
            break;
        }
        pos = cr + 1;
        if (pos < content.size() && content[pos] == '\n') {
            ++pos;
        }
    }
    return {};
}

TEST(PesquisaTexto, AgreesWithThePlainLineRulesOnRandomTables) {
    TempFolder folder;
    std::mt19937 random(20261215);
    const char alphabet[] = {'1', '2', '3', ';', ';', '\r', '\n', 'x', '\x1a', ' '};
    for (int round = 0; round < 400; ++round) {
        std::string table;
        const int length = static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) {
            table.push_back(alphabet[random() % (round % 10 == 0 ? 10 : 8)]);
        }
        folder.write("t.txt", table);
        for (const char* code : {"1", "12", "123", "2", "31", "3", "12312", "1231231231231"}) {
            for (std::size_t buffer : {std::size_t{1}, std::size_t{40}, std::size_t{1} << 20}) {
                ASSERT_EQ(search::PesquisaTexto(folder.file("t.txt"), code, buffer),
                          referenceSearch(table, code))
                    << "table " << ::testing::PrintToString(table) << " code " << code << " buffer " << buffer;
            }
        }
    }
}

} // namespace
