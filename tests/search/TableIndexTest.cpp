#include "search/TableIndex.h"
#include "ReferenceSearch.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace {

// An open descriptor of a test file, closed at the end.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~OpenFile() { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

std::optional<search::TableIndex> build(int fd, std::size_t chunkSize = 1 << 20,
                                        std::size_t slices = 1) {
    const std::atomic<bool> cancel{false};
    return search::TableIndex::Build(fd, cancel, chunkSize, slices);
}

// Chunks of one and a few bytes cut every line end, CR LF pair and first field; slices
// split the table between threads at every kind of place (inside a CR LF, inside a first
// field, after a byte 26).
TEST(TableIndex, AgreesWithThePlainLineRulesAtEveryChunkSizeAndSlicing) {
    TempFolder folder;
    std::mt19937 random(515);
    for (int round = 0; round < 300; ++round) {
        const std::string table = randomTable(random, 200, round % 3 == 0);
        folder.write("t.txt", table);
        OpenFile file(folder.file("t.txt"));
        for (std::size_t chunk : {1u, 2u, 3u, 5u, 64u, 1u << 20}) {
            for (std::size_t slices : {1u, 2u, 3u, 8u}) {
                const std::optional<search::TableIndex> index = build(file.fd(), chunk, slices);
                ASSERT_TRUE(index.has_value());
                for (const char* code : {"1", "12", "123", "2", "31", "3", "x", " 1", "12312"}) {
                    const auto answer = index->Find(file.fd(), code);
                    ASSERT_TRUE(answer.has_value());
                    ASSERT_EQ(answer->answer, referenceSearch(table, code))
                        << "table " << ::testing::PrintToString(table) << " code " << code
                        << " chunk " << chunk << " slices " << slices;
                }
            }
        }
    }
}

// Enough lines that a lookup has to search among many hashes; codes repeat, so the
// first line with a code must be the one found.
TEST(TableIndex, FindsTheFirstLineOfEveryCodeInALargerTable) {
    TempFolder folder;
    std::mt19937 random(99);
    std::string table;
    std::map<std::string, std::string> first;
    for (int i = 0; i < 30000; ++i) {
        const std::string code = std::to_string(random() % 40000);
        const std::string line = code + ";P" + std::to_string(i) + ";1";
        table += line + "\r\n";
        first.emplace(code, line + ";");
    }
    folder.write("t.txt", table);
    OpenFile file(folder.file("t.txt"));
    // One slice, and seven that each sort their share of the hash buckets.
    for (std::size_t slices : {1u, 7u}) {
        const std::optional<search::TableIndex> index = build(file.fd(), 4096, slices);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(index->lines(), 30000u);
        for (int code = 0; code < 40000; ++code) {
            const auto it = first.find(std::to_string(code));
            ASSERT_EQ(index->Find(file.fd(), std::to_string(code)).value().answer,
                      it == first.end() ? std::string() : it->second)
                << "code " << code << " slices " << slices;
        }
    }
}

struct MismatchCase {
    const char* name;
    std::string indexed;
    std::string file;
    std::string code;
};

void PrintTo(const MismatchCase& c, std::ostream* os) {
    *os << c.name;
}

class TableIndexMismatch : public ::testing::TestWithParam<MismatchCase> {};

// An index read back against a file that is no longer the one it was built from says
// so instead of answering the line that now stands at the indexed offset.
TEST_P(TableIndexMismatch, GivesNothingRatherThanAnotherLine) {
    const MismatchCase& c = GetParam();
    TempFolder folder;
    folder.write("old.txt", c.indexed);
    folder.write("new.txt", c.file);
    OpenFile oldFile(folder.file("old.txt"));
    OpenFile newFile(folder.file("new.txt"));
    const std::optional<search::TableIndex> index = build(oldFile.fd());
    ASSERT_TRUE(index.has_value());
    ASSERT_NE(index->Find(oldFile.fd(), c.code).value().answer, "");
    EXPECT_FALSE(index->Find(newFile.fd(), c.code).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableIndexMismatch,
    ::testing::Values(MismatchCase{"LinesSwapped", "1;A\r\n2;B\r\n", "2;B\r\n1;A\r\n", "2"},
                      MismatchCase{"FieldGrew", "1;A\r\n", "12;A\r\n", "1"},
                      MismatchCase{"SemicolonGone", "5;A\r\n", "5 A\r\n", "5"},
                      MismatchCase{"LineMoved", "9;Z\r\n5;A\r\n", "5;A\r\n", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry keeps only some bits of its code's hash, so two codes can share them: the
// lookup reads the other code's line, sees it is another field with the same bits, and
// goes on to the next candidate (or to "not found"), rather than taking the other line or
// calling the index stale.
TEST(TableIndex, CodesThatShareAnEntrysBitsAreToldApartByTheirLines) {
    constexpr std::int64_t SmallFile = 1000; // every table below is this small or smaller
    std::unordered_map<std::uint64_t, std::string> bySlot;
    std::string a;
    std::string b;
    for (long long n = 0; a.empty(); ++n) {
        const std::string code = std::to_string(7000000000000LL + n * 7919);
        const auto [at, added] = bySlot.emplace(search::TableIndex::SlotOf(code, SmallFile), code);
        if (!added) {
            a = code;
            b = at->second;
        }
    }
    ASSERT_NE(a, b);
    TempFolder folder;
    folder.write("both.txt", b + ";first\r\n" + a + ";second\r\n" + b + ";third\r\n");
    folder.write("one.txt", b + ";only\r\n");
    for (std::size_t slices : {1u, 3u}) {
        OpenFile both(folder.file("both.txt"));
        const std::optional<search::TableIndex> index = build(both.fd(), 1 << 20, slices);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(index->Find(both.fd(), a).value().answer, a + ";second;");
        EXPECT_EQ(index->Find(both.fd(), b).value().answer, b + ";first;");

        OpenFile one(folder.file("one.txt"));
        const std::optional<search::TableIndex> only = build(one.fd(), 1 << 20, slices);
        ASSERT_TRUE(only.has_value());
        const auto missing = only->Find(one.fd(), a);
        ASSERT_TRUE(missing.has_value()) << "a code sharing bits was taken for a stale index";
        EXPECT_EQ(missing->answer, "");
        EXPECT_EQ(only->Find(one.fd(), b).value().answer, b + ";only;");
    }
}

TEST(TableIndex, CancelledOrUnreadableBuildGivesNothing) {
    TempFolder folder;
    folder.write("t.txt", "1;A\r\n2;B\r\n");
    OpenFile file(folder.file("t.txt"));
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(search::TableIndex::Build(file.fd(), cancel).has_value());
    // A descriptor that fails on read.
    OpenFile mem("/proc/self/mem");
    EXPECT_FALSE(build(mem.fd()).has_value());
}

// A first field longer than any code that can match costs no memory: its line is left out,
// while the lines around it are indexed; a matching line past the limit is reported so,
// not copied.
TEST(TableIndex, LongFieldsAreLeftOutAndLongLinesAreNotCopied) {
    TempFolder folder;
    const std::string longField(search::table::MaxLineBytes + 10, '7');
    folder.write("t.txt", "1;A\r\n" + longField + ";X\r\n" + std::string(300000, '8') + "\r\n2;" +
                              std::string(search::table::MaxLineBytes, 'D') + "\r\n3;C\r\n");
    OpenFile file(folder.file("t.txt"));
    for (std::size_t chunk : {std::size_t{1000}, std::size_t{1} << 20}) {
        const std::optional<search::TableIndex> index = build(file.fd(), chunk);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(index->lines(), 3u) << "chunk " << chunk;
        EXPECT_EQ(index->Find(file.fd(), "1")->answer, "1;A;");
        EXPECT_EQ(index->Find(file.fd(), "3")->answer, "3;C;");
        const auto over = index->Find(file.fd(), "2");
        EXPECT_EQ(over->status, search::table::ScanResult::Status::LineTooLong);
        EXPECT_EQ(over->answer, "");
    }
}

} // namespace
