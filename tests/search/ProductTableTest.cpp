#include "search/ProductTable.h"
#include "ReferenceSearch.h"
#include "search/WebSearch.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SearchCase {
    const char* name;
    std::string table;
    std::string code;
    std::string answer;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class PesquisaTextoTest : public ::testing::TestWithParam<SearchCase> {};

std::int64_t wallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Far enough ahead that every file the test wrote counts as settled.
constexpr std::int64_t LaterNs = 10'000'000'000;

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
    // The same answer from the index of the table, from the first search on.
    search::ProductTable indexed([] { return wallClockNs() + LaterNs; });
    EXPECT_EQ(indexed.PesquisaTexto(folder.file("tabela.txt"), c.code), c.answer);
    indexed.waitForIndex();
    EXPECT_EQ(indexed.PesquisaTexto(folder.file("tabela.txt"), c.code), c.answer);
    const bool canMatch = !c.code.empty() && c.code.find(';') == std::string::npos;
    EXPECT_EQ(indexed.indexAnswers(), canMatch ? 2u : 0u);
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
        SearchCase{"NotInTable", Table, "42", ""}, SearchCase{"EmptyCode", Table, "", ""},
        SearchCase{"EmptyFile", "", "123", ""},
        SearchCase{"LfOnlyFileIsOneLine", "1;A;1\n2;B;2\n", "1", "1;A;1\n2;B;2\n;"},
        SearchCase{"LfOnlyFileLaterCodesNotFound", "1;A;1\n2;B;2\n", "2", ""},
        SearchCase{"BareCrEndsLine", "9;X\r2;Y;5\r", "2", "2;Y;5;"},
        SearchCase{"LfAfterCrIsLineEndOnly", "9;X\r\n\n2;Y\r\n", "2", ""},
        SearchCase{"CtrlZEndsTheFile",
                   "1;A\r\n\x1a"
                   "2;B\r\n",
                   "2", ""},
        SearchCase{"CtrlZEndsTheMatchedLine", "1;A;5\x1a;rest\r\n", "1", "1;A;5;"},
        SearchCase{"NulAndHighBytesKept", std::string("5;\xe7\0\xff;1\r\n", 9), "5",
                   std::string("5;\xe7\0\xff;1;", 8)},
        SearchCase{"DelCode", "\x7f;APAGAR\r\n", "\x7f", "\x7f;APAGAR;"},
        SearchCase{"CodeWithSemicolonNeverMatches", "1;2;3\r\n", "1;2", ""},
        SearchCase{"LongLineReadWhole", "1;A\r\n77;" + std::string(10000, 'D') + "\r\n2;B", "77",
                   "77;" + std::string(10000, 'D') + ";"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PesquisaTexto, MissingFileOrEmptyPathIsNotConfigured) {
    TempFolder folder;
    EXPECT_EQ(search::PesquisaTexto("", "123"), ";Configure o Sistema!;;;");
    EXPECT_EQ(search::PesquisaTexto(folder.file("nada.txt"), "123"), ";Configure o Sistema!;;;");
    // A folder is no table file.
    EXPECT_EQ(search::PesquisaTexto(folder.path(), "123"), ";Configure o Sistema!;;;");
}

TEST(PesquisaTexto, FileThatCannotBeReadAnswersAsAFailure) {
    // /proc/self/mem exists and would open, but a file of the kernel's is never read (its
    // read fails, or waits, as /proc/kmsg does). A table that cannot be read is no "not
    // found": the terminal shows that the table failed.
    EXPECT_EQ(search::PesquisaTexto("/proc/self/mem", "1"), "1;Falha na tabela;;;");
    const search::TableSearch failed = search::SearchTable("/proc/self/mem", "1", 1 << 20);
    EXPECT_EQ(failed.problem,
              "/proc/self/mem: is a file of the kernel's proc file system, not a regular file");
    if (::geteuid() != 0) { // root reads whatever the permissions say
        TempFolder folder;
        folder.write("t.txt", "1;A\r\n");
        std::filesystem::permissions(folder.file("t.txt"), std::filesystem::perms::none);
        EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "1"), "1;Falha na tabela;;;");
    }
}

TEST(PesquisaTexto, EditedTableTakesEffectAtTheNextSearch) {
    TempFolder folder;
    folder.write("t.txt", "1;VELHO\r\n");
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "1"), "1;VELHO;");
    folder.write("t.txt", "1;NOVO\r\n");
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "1"), "1;NOVO;");
}

// A matching line is held whole to be answered, so its length is bounded: a line as long
// as the limit is answered, a longer one is a failure of the table and is not copied.
TEST(PesquisaTexto, MatchingLineLongerThanTheLimitIsAFailure) {
    TempFolder folder;
    const std::string atLimit = "76;" + std::string(search::table::MaxLineBytes - 3, 'D');
    const std::string huge = "77;" + std::string(50u << 20, 'D');
    folder.write("t.txt", "1;A\r\n" + atLimit + "\r\n" + huge + "\r\n2;B\r\n");
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "76"), atLimit + ";");
    for (std::size_t buffer : {std::size_t{7}, std::size_t{1} << 20}) {
        const search::TableSearch over = search::SearchTable(folder.file("t.txt"), "77", buffer);
        EXPECT_EQ(over.answer, "77;Falha na tabela;;;");
        EXPECT_EQ(over.problem,
                  folder.file("t.txt") + ": the line of code 77 is longer than 65536 bytes");
    }
    EXPECT_EQ(search::PesquisaTexto(folder.file("t.txt"), "2"), "2;B;");
}

} // namespace

namespace {

TEST(PesquisaTexto, AgreesWithThePlainLineRulesOnRandomTables) {
    TempFolder folder;
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        const std::string table = randomTable(random, 300, round % 10 == 0);
        folder.write("t.txt", table);
        for (const char* code : {"1", "12", "123", "2", "31", "3", "12312", "1231231231231"}) {
            for (std::size_t buffer : {std::size_t{1}, std::size_t{40}, std::size_t{1} << 20}) {
                ASSERT_EQ(search::PesquisaTexto(folder.file("t.txt"), code, buffer),
                          referenceSearch(table, code))
                    << "table " << ::testing::PrintToString(table) << " code " << code << " buffer "
                    << buffer;
            }
        }
    }
}

} // namespace

namespace {

// A clock that the test moves, as an offset from the wall clock (file times are real).
struct TestClock {
    std::int64_t offsetNs = 0;
    search::ProductTable::Clock clock() {
        return [this] { return wallClockNs() + offsetNs; };
    }
};

// A fifth and sixth field are a promotion's price and last day; the answer string keeps
// them after the note. A four-field line's answer string is as it always was.
TEST(ProductTable, PromotionFieldsAfterTheNote) {
    TempFolder folder;
    folder.write("t.txt", "1;CAFE;1290;MOIDO;998;2026-12-31\r\n2;CHA;500;\r\n3;MATE;700;;650;\r\n"
                          "4;SUCO;300;;250;2026-12-31;extra;\r\n");
    search::ProductTable table;
    const search::Answer cafe = table.Search(folder.file("t.txt"), "1");
    EXPECT_EQ(cafe.promotionPrice, "998");
    EXPECT_EQ(cafe.promotionLastDay, "2026-12-31");
    EXPECT_EQ(search::AnswerString(cafe), "1;CAFE;1290;MOIDO;998;2026-12-31;");
    EXPECT_EQ(search::AnswerString(table.Search(folder.file("t.txt"), "2")), "2;CHA;500;;");
    EXPECT_EQ(search::AnswerString(table.Search(folder.file("t.txt"), "3")), "3;MATE;700;;650;;")
        << "a price without a day is kept as written; the found screen does not show it";
    EXPECT_EQ(search::AnswerString(table.Search(folder.file("t.txt"), "4")),
              "4;SUCO;300;;250;2026-12-31;")
        << "fields after the last day are ignored";
}

// The web page gives four fields: a note holding ";" never becomes a promotion.
TEST(WebSearchAnswer, KeepsFourFields) {
    HttpGet::Response response;
    response.status = 200;
    response.contentType = "text/html";
    response.body = "WResp02(CAFE)WResp03(1290)WResp04(A;998;2026-12-31)";
    const search::Answer answer = WebSearch::resultOf(response, "1", "R$").answer;
    EXPECT_EQ(answer.promotionPrice, "");
    EXPECT_EQ(answer.promotionLastDay, "");
    EXPECT_EQ(answer.description, "CAFE");
    EXPECT_EQ(answer.note, "A") << "the text after the note's \";\" is dropped, as before";
}

// A file changed within the last two seconds is indexed at once and answered from its
// index; once it has settled it is read once more (an edit of the same size within one
// timestamp tick would have left its version as it was), and then no more.
TEST(ProductTable, IndexesAYoungFileAtOnceAndReadsItAgainOnceSettled) {
    TempFolder folder;
    folder.write("t.txt", "1;A\r\n");
    TestClock clock;
    search::ProductTable table(clock.clock());
    for (std::int64_t offset : {std::int64_t{0}, std::int64_t{1'500'000'000}}) {
        clock.offsetNs = offset;
        EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), "1"), "1;A;");
        table.waitForIndex();
        EXPECT_EQ(table.indexBuilds(), 1u) << "offset " << offset;
    }
    EXPECT_EQ(table.indexAnswers(), 2u);
    clock.offsetNs = 2'100'000'000;
    EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), "1"), "1;A;");
    table.waitForIndex();
    EXPECT_EQ(table.indexBuilds(), 2u);
    EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), "2"), "");
    EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), "1"), "1;A;");
    table.waitForIndex();
    EXPECT_EQ(table.indexBuilds(), 2u);
    EXPECT_EQ(table.indexAnswers(), 5u);
}

// A table replaced while it is in use: the first search of the new file is answered from
// the new file's index, and sees every edit of it; the old index never answers.
struct ReplacementCase {
    const char* name;
    std::string code;
    std::string answer; // in the new table
};

void PrintTo(const ReplacementCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplacedTable : public ::testing::TestWithParam<ReplacementCase> {};

// Lines shift: the new table's first line grew, so no line of the old table is where it was.
const std::string OldTable = "1;A;100\r\n22;B;200\r\n333;C;300\r\n4;D;400\r\n";
const std::string NewTable = "1;A;100,50\r\n22;B;250\r\n4;D;400\r\n5;E;500\r\n1;Z;9\r\n";

TEST_P(ReplacedTable, NextSearchAnswersFromTheNewFile) {
    const ReplacementCase& c = GetParam();
    for (bool byRename : {true, false}) {
        TempFolder folder;
        folder.write("t.txt", OldTable);
        search::ProductTable table([] { return wallClockNs() + LaterNs; });
        for (const char* code : {"1", "22", "333", "4", "5"}) {
            table.PesquisaTexto(folder.file("t.txt"), code);
        }
        table.waitForIndex();
        const std::uint64_t builds = table.indexBuilds();
        if (byRename) {
            folder.write("t.new", NewTable);
            std::filesystem::rename(folder.file("t.new"), folder.file("t.txt"));
        } else {
            std::ofstream(folder.file("t.txt"), std::ios::binary | std::ios::trunc) << NewTable;
        }
        const std::uint64_t fromIndex = table.indexAnswers();
        EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), c.code), c.answer)
            << (byRename ? "renamed" : "rewritten");
        EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), c.code), c.answer);
        EXPECT_EQ(table.indexBuilds(), builds + 1);
        EXPECT_EQ(table.indexAnswers(), fromIndex + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedTable,
    ::testing::Values(ReplacementCase{"EditedLineIsSeen", "22", "22;B;250;"},
                      ReplacementCase{"EditedFirstOfTwoIsSeen", "1", "1;A;100,50;"},
                      ReplacementCase{"UnchangedLineIsAnswered", "4", "4;D;400;"},
                      ReplacementCase{"RemovedLineIsNotFound", "333", ""},
                      ReplacementCase{"AddedLineIsFound", "5", "5;E;500;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductTable, MissingFileFolderAndUnreadableFileAnswerAsTheScan) {
    TempFolder folder;
    search::ProductTable table([] { return wallClockNs() + LaterNs; });
    for (const std::string& path : {std::string(), folder.file("nada.txt"), folder.path()}) {
        EXPECT_EQ(table.PesquisaTexto(path, "123"), ";Configure o Sistema!;;;") << path;
        table.waitForIndex();
    }
    EXPECT_EQ(table.PesquisaTexto("/proc/self/mem", "1"), "1;Falha na tabela;;;");
    table.waitForIndex();
    EXPECT_EQ(table.PesquisaTexto("/proc/self/mem", "1"), "1;Falha na tabela;;;");
    EXPECT_EQ(table.indexAnswers(), 0u);
}

// The table as the test keeps it, and the edits that other programs make to the file.
class EditedTable {
public:
    EditedTable(const TempFolder& folder, std::mt19937& random)
        : folder_(folder), random_(random), path_(folder.file("t.txt")) {
        rewrite(randomTable(random_, 300, false));
    }
    const std::string& path() const { return path_; }
    const std::string& content() const { return content_; }

    // One edit of the kind chosen by kind; returns its name.
    const char* edit(int kind) {
        const bool endOfFile = random_() % 4 == 0;
        switch (kind) {
        case 0: {
            const std::string more = randomTable(random_, 60, endOfFile);
            std::ofstream(path_, std::ios::binary | std::ios::app) << more;
            content_ += more;
            return "append";
        }
        case 1: {
            if (content_.empty()) {
                return edit(0);
            }
            const std::size_t at = random_() % content_.size();
            const std::string bytes =
                randomTable(random_, static_cast<int>(content_.size() - at) + 1, endOfFile)
                    .substr(0, content_.size() - at);
            std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(at));
            file << bytes;
            file.close();
            content_.replace(at, bytes.size(), bytes);
            // A same-size edit in the same timestamp tick is what the two-second rule
            // guards against; an edit seen later carries a new modification time.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000 + ++tick_, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
            return "same-size edit";
        }
        case 2: {
            content_ = randomTable(random_, 300, endOfFile);
            folder_.write("t.new", content_);
            std::filesystem::rename(folder_.file("t.new"), path_);
            return "replacement by rename";
        }
        case 3:
            content_.resize(content_.empty() ? 0 : random_() % content_.size());
            EXPECT_EQ(::truncate(path_.c_str(), static_cast<off_t>(content_.size())), 0);
            return "truncation";
        default:
            rewrite(randomTable(random_, 300, endOfFile));
            return "rewrite";
        }
    }

private:
    void rewrite(const std::string& content) {
        content_ = content;
        folder_.write("t.txt", content_);
    }

    const TempFolder& folder_;
    std::mt19937& random_;
    std::string path_;
    std::string content_;
    long tick_ = 0;
};

TEST(ProductTable, AgreesWithThePlainLineRulesAcrossEdits) {
    TempFolder folder;
    std::mt19937 random(4242);
    EditedTable file(folder, random);
    search::ProductTable table([] { return wallClockNs() + LaterNs; });
    const std::vector<std::string> codes = {"1", "12", "123", "2", "31", "3", "x1", "1 "};
    auto searchAll = [&](const std::string& when) {
        for (const std::string& code : codes) {
            ASSERT_EQ(table.PesquisaTexto(file.path(), code), referenceSearch(file.content(), code))
                << when << ": table " << ::testing::PrintToString(file.content()) << " code "
                << code;
        }
    };
    const char* edit = "start";
    for (int round = 0; round < 300; ++round) {
        // Right after an edit: the index of the previous version must not answer, while
        // the build of this one may end at any moment.
        searchAll(std::string("after ") + edit);
        if (round % 7 == 3) {
            // An edit while the build of the previous version runs.
            edit = file.edit(static_cast<int>(random() % 5));
            searchAll(std::string("during a build, after ") + edit);
        }
        // Then from the index of this version: the first search after a build adopts it,
        // or starts a build if the one that ran was of an older version.
        for (int i = 0; i < 2; ++i) {
            table.PesquisaTexto(file.path(), "1");
            table.waitForIndex();
        }
        const std::uint64_t fromIndex = table.indexAnswers();
        searchAll(std::string("indexed, after ") + edit);
        ASSERT_EQ(table.indexAnswers(), fromIndex + codes.size());
        edit = file.edit(round % 5);
    }
}

} // namespace

namespace {

constexpr const char* TableStart = "1;A\r\n77;B;990\r\n";

struct HostileTableCase {
    Hostile kind;
    std::string answer;  // for code 77
    std::string problem; // after "<path>: "; empty when the table was read
};

void PrintTo(const HostileTableCase& c, std::ostream* os) {
    *os << HostileName(c.kind);
}

class HostileTable : public ::testing::TestWithParam<HostileTableCase> {};

// A path that is not a table ends the search at once, with the failure answer (or the
// not-configured one for a folder) and one log line naming the path, however often it is
// asked; a table that is merely malformed is searched by the line rules. The same from the
// scan and from the index built on the worker thread.
TEST_P(HostileTable, EndsWithAClearOutcomeLoggedOnce) {
    const HostileTableCase& c = GetParam();
    TempFolder folder;
    // The 4 GB file holds "77;" and then nothing but zeros: a line without an end.
    MakeHostile(folder, "t.txt", c.kind, c.kind == Hostile::Sparse4GB ? "1;A\r\n77;" : TableStart);
    const std::string path = folder.file("t.txt");
    const std::string answer =
        c.kind == Hostile::Garbage ? referenceSearch(folder.read("t.txt"), "77") : c.answer;
    const search::TableSearch scan =
        WithinTimeLimit([&] { return search::SearchTable(path, "77", 1 << 20); });
    EXPECT_EQ(scan.answer, answer);
    EXPECT_EQ(scan.problem, c.problem.empty() ? "" : path + ": " + c.problem);

    std::vector<std::string> log;
    search::ProductTable table([] { return wallClockNs() + LaterNs; });
    table.setLog([&log](const std::string& line) { log.push_back(line); });
    WithinTimeLimit([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(table.PesquisaTexto(path, "77"), answer) << "search " << i;
            table.waitForIndex();
        }
        return 0;
    });
    if (c.problem.empty()) {
        EXPECT_TRUE(log.empty()) << log.front();
    } else {
        EXPECT_EQ(log, std::vector<std::string>{"Tabela de produtos: " + path + ": " + c.problem});
    }
}

const std::string Failure = "77;Falha na tabela;;;";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTable,
    ::testing::Values(
        HostileTableCase{Hostile::Fifo, Failure, "is a FIFO, not a regular file"},
        HostileTableCase{Hostile::DevZero, Failure, "is a character device, not a regular file"},
        HostileTableCase{Hostile::SymlinkLoop, Failure, "Too many levels of symbolic links"},
        HostileTableCase{Hostile::Folder, ";Configure o Sistema!;;;",
                         "is a folder, not a regular file"},
        HostileTableCase{Hostile::Sparse4GB, Failure,
                         "the line of code 77 is longer than 65536 bytes"},
        HostileTableCase{Hostile::Garbage, "", ""},
        HostileTableCase{Hostile::MegabyteLine, "77;B;990;", ""},
        HostileTableCase{Hostile::Truncated, "77;B;99;", ""}),
    [](const auto& info) { return std::string(HostileName(info.param.kind)); });

// Once per failure: a table that breaks is logged, again only after it was read in
// between or when the reason changes; a missing table is logged with its path too.
TEST(ProductTable, LogsAFailureOnceUntilItIsFixedOrItsReasonChanges) {
    TempFolder folder;
    const std::string path = folder.file("t.txt");
    std::vector<std::string> log;
    search::ProductTable table;
    table.setLog([&log](const std::string& line) { log.push_back(line); });
    auto ask = [&] { return WithinTimeLimit([&] { return table.PesquisaTexto(path, "1"); }); };

    EXPECT_EQ(ask(), ";Configure o Sistema!;;;");
    EXPECT_EQ(ask(), ";Configure o Sistema!;;;");
    MakeHostile(folder, "t.txt", Hostile::Fifo);
    EXPECT_EQ(ask(), "1;Falha na tabela;;;");
    EXPECT_EQ(ask(), "1;Falha na tabela;;;");
    MakeHostile(folder, "t.txt", Hostile::SymlinkLoop);
    EXPECT_EQ(ask(), "1;Falha na tabela;;;");
    std::filesystem::remove(path);
    folder.write("t.txt", "1;A\r\n");
    EXPECT_EQ(ask(), "1;A;");
    EXPECT_EQ(ask(), "1;A;");
    MakeHostile(folder, "t.txt", Hostile::Fifo);
    EXPECT_EQ(ask(), "1;Falha na tabela;;;");
    const std::string prefix = "Tabela de produtos: " + path + ": ";
    EXPECT_EQ(log, (std::vector<std::string>{prefix + "No such file or directory",
                                             prefix + "is a FIFO, not a regular file",
                                             prefix + "Too many levels of symbolic links",
                                             prefix + "is a FIFO, not a regular file"}));
    // No path: nothing to name beyond the start's notice.
    EXPECT_EQ(table.PesquisaTexto("", "1"), ";Configure o Sistema!;;;");
    EXPECT_EQ(log.size(), 4u);
}

// While every descriptor of the process is taken, the table cannot be opened: that is a
// failure of the search, never "not found".
TEST(ProductTable, NoDescriptorLeftIsAFailureNotAMiss) {
    TempFolder folder;
    folder.write("t.txt", "1;A\r\n");
    std::vector<std::string> log;
    search::ProductTable table;
    table.setLog([&log](const std::string& line) { log.push_back(line); });
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken{::open("/dev/null", O_RDONLY)};
    ASSERT_GE(taken.front(), 0);
    for (int fd; (fd = ::dup(taken.front())) >= 0;) {
        taken.push_back(fd);
    }
    const std::string answer = table.PesquisaTexto(folder.file("t.txt"), "1");
    for (const int fd : taken) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(answer, "1;Falha na tabela;;;");
    EXPECT_EQ(log, std::vector<std::string>{"Tabela de produtos: " + folder.file("t.txt") +
                                            ": Too many open files"});
    EXPECT_EQ(table.PesquisaTexto(folder.file("t.txt"), "1"), "1;A;");
}

} // namespace
