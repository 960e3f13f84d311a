/*
 * Checks how INI-style settings are read, edited and saved. Two case tables work in memory: a read
 * case parses bytes and looks up one key, while a write case parses bytes, sets one key and
 * compares the whole output. Other tests go through real paths in a TempFolder, where a write must
 * create a missing file, leave the old one whole when it fails, and end with the right mode. Round
 * trips tie both halves together, since quotes lost in one save would change the value seen by the
 * next load.
 */
#include "platform/ProfileFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected; // readString with fallback "<none>"
};

// The text mixes CRLF lines, LF lines and a last line with no end, and repeats both a key (tipo,
// Tipo) and a section ([Programa]), so one parse meets all these rules at once. Changing a line
// here can change the result of several cases.
const char* const Sample = "[Programa]\r\n"
                           "Porta = 1001 \r\n"
                           "Nome=  Loja  Centro\t\r\n"
                           "\r\n"
                           "[sistema_PESQUISA]\r\n"
                           "tipo=2\r\n"
                           "Tipo=3\r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           ";Comentario=1\r\n"
                           "[Programa]\r\n"
                           "Outra=segunda secao\r\n"
                           "[Vazia]\n"
                           "Lf=somente lf\n"
                           "Ultima=sem fim";

// GoogleTest finds this overload through the namespace of ReadCase and uses it in failure
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ReadsWithProfileRules) {
    const ReadCase& c = GetParam();
    const ProfileFile file = ProfileFile::fromBytes(c.file);
    // The fallback is a text that no case stores as a value, so a key that was not found cannot be
    // mistaken for one that was found empty.
    EXPECT_EQ(file.readString(c.section, c.key, "<none>"), c.expected);
}

// The lambda turns each case's name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores. "Outra" gives the fallback because it stands under the second
// [Programa], and the lookup does not go past the first section of that name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    ::testing::Values(
        ReadCase{"SectionAndKeyIgnoreCase", Sample, "PROGRAMA", "porta", "1001"},
        ReadCase{"BlanksAroundValueDropped", Sample, "Programa", "Nome", "Loja  Centro"},
        ReadCase{"FirstDuplicatedKeyWins", Sample, "Sistema_Pesquisa", "TIPO", "2"},
        ReadCase{"EnclosingQuotesRemoved", Sample, "Sistema_Pesquisa", "Quoted", "  spaced  "},
        ReadCase{"CommentIsNoKey", Sample, "Sistema_Pesquisa", ";Comentario", "<none>"},
        ReadCase{"FirstDuplicatedSectionWins", Sample, "Programa", "Outra", "<none>"},
        ReadCase{"LfOnlyLines", Sample, "Vazia", "Lf", "somente lf"},
        ReadCase{"LastLineWithoutEnd", Sample, "Vazia", "Ultima", "sem fim"},
        ReadCase{"MissingSection", Sample, "Mensagem", "Moeda", "<none>"},
        ReadCase{"MissingKey", Sample, "Programa", "Linguagem", "<none>"},
        ReadCase{"EmptyFile", "", "Programa", "Porta", "<none>"},
        ReadCase{"KeyBeforeAnySection", "Porta=1\r\n[Programa]\r\n", "Programa", "Porta", "<none>"},
        ReadCase{"Windows1252BytesKept", "[M]\r\nMoeda=\x80 \xe7\r\n", "m", "MOEDA", "\x80 \xe7"},
        ReadCase{"BinaryGarbage", "\x01\x02[\xff\x7f]=\r\n=\r\n[\r\n[M]\r\nK=v\r\n", "M", "K",
                 "v"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fallback 5 equals none of the numbers stored, so a 5 always means that the text was refused.
// "$1F" and "0x10" are both hexadecimal, 1*16+15 = 31 and 16, while "12abc" is refused whole
// instead of being read as 12, and 99999999999 does not fit an int.
TEST(ProfileFile, IntegerReadsFallBackOnAnythingButWholeNumbers) {
    const ProfileFile file =
        ProfileFile::fromBytes("[N]\r\nA= 42 \r\nB=-7\r\nC=12abc\r\nD=\r\n"
                               "E=True\r\nF=$1F\r\nG=99999999999\r\nH=0x10\r\n");
    EXPECT_EQ(file.readInteger("n", "a", 5), 42);
    EXPECT_EQ(file.readInteger("N", "B", 5), -7);
    EXPECT_EQ(file.readInteger("N", "C", 5), 5);
    EXPECT_EQ(file.readInteger("N", "D", 5), 5);
    EXPECT_EQ(file.readInteger("N", "E", 5), 5);
    EXPECT_EQ(file.readInteger("N", "F", 5), 31);
    EXPECT_EQ(file.readInteger("N", "G", 5), 5);
    EXPECT_EQ(file.readInteger("N", "H", 5), 16);
    EXPECT_EQ(file.readInteger("N", "Missing", 5), 5);
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyItsOwnKey) {
    const WriteCase& c = GetParam();
    ProfileFile file = ProfileFile::fromBytes(c.before);
    file.writeString(c.section, c.key, c.value);
    // Comparing all the bytes, not just the key written, is what shows a changed line end, comment
    // or blank line elsewhere.
    EXPECT_EQ(file.toBytes(), c.after);
}

// A replaced line takes the caller's spelling of the key but keeps its own line end: "porta=10\n"
// becomes "Porta=20\n", still LF in a CRLF file. A new key goes before the blank line that closes
// its section, and a last line without an end gets one before a new section is appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"ReplacesValueKeepsOtherLinesByteForByte",
                  "; nota\r\n[A]\r\nx = 1\r\nporta=10\n\xe7=\xe3\r\n\r\n[B]\r\nporta=3\r\n", "a",
                  "Porta", "20",
                  "; nota\r\n[A]\r\nx = 1\r\nPorta=20\n\xe7=\xe3\r\n\r\n[B]\r\nporta=3\r\n"},
        WriteCase{"NewKeyAfterLastEntryOfSection", "[A]\r\nx=1\r\n\r\n[B]\r\n", "A", "y", "2",
                  "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\n"},
        WriteCase{"SectionAppendedWhenMissing", "[A]\r\nx=1", "B", "y", "2",
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"IntoEmptyFile", "", "Programa", "Linguagem", "9",
                  "[Programa]\r\nLinguagem=9\r\n"},
        WriteCase{"ValueWithLineBreakLeavesEmptyLine", "", "A", "k", "v\r\n", "[A]\r\nk=v\r\n\r\n"},
        WriteCase{"OnlyFirstDuplicateReplaced", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "3",
                  "[A]\r\nK=3\r\nk=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the writer writes, the reader gives back: the reader drops blanks around a value and
// one pair of enclosing quotes, so a load and save with no edit changes nothing it sees.
TEST(ProfileFile, WrittenValueReadsBackAsWritten) {
    // The list pairs values that the reader would strip (quoted, blank at the ends) with near
    // misses such as a lone quote, unmatched quotes and quotes in the middle, which must not gain
    // or lose a character either.
    const char* const values[] = {
        "Telas/Tela1.bmp",
        "\"Telas/Tela1.bmp\"",
        "\"\"Telas/Tela1.bmp\"\"",
        "'x'",
        "\"x'",
        "\"\"",
        "\"",
        "\"open",
        "close\"",
        "a \"b\" c",
        "  spaced  ",
        " ",
        "R$ ",
        "",
    };
    for (const char* value : values) {
        ProfileFile file = ProfileFile::fromBytes("[A]\r\nk=old\r\n");
        file.writeString("A", "k", value);
        // Parsing the saved bytes anew makes the comparison cover what a later load would see, not
        // what the edited object still remembers.
        const ProfileFile again = ProfileFile::fromBytes(file.toBytes());
        EXPECT_EQ(again.readString("A", "k", "<none>"), value) << file.toBytes();
    }
    // A plain value keeps its bytes; only the first line is read back, the line break after
    // it is written as given.
    ProfileFile file = ProfileFile::fromBytes("");
    file.writeString("A", "plain", "Arial");
    // The added pair of quotes goes around the first line only, before the line break. Placed
    // after the break, the closing quote would land on a line of its own and the value would no
    // longer be enclosed.
    file.writeString("A", "broken", "\"Arial\"\r\n");
    EXPECT_EQ(file.toBytes(), "[A]\r\nplain=Arial\r\nbroken=\"\"Arial\"\"\r\n\r\n");
}

TEST(ProfileFile, QuotedValueSurvivesRepeatedLoadAndSave) {
    TempFolder folder;
    folder.write("t.cfg", "[Arquivo Base]\r\nArquivo=\"\"Telas/Tela1.bmp\"\"\r\n");
    const std::string path = folder.file("t.cfg");
    // If a save did not add the pair that a load removes, round 0 would still see the quoted path
    // but round 1 would see it bare, so a single round could not show the loss.
    for (int round = 0; round < 3; ++round) {
        const std::string seen = ReadProfileString(path, "Arquivo Base", "Arquivo", "");
        ASSERT_EQ(seen, "\"Telas/Tela1.bmp\"") << "round " << round;
        ASSERT_TRUE(WriteProfileString(path, "Arquivo Base", "Arquivo", seen));
    }
}

// The section is matched without regard to case and "k = 2" counts as K despite its blanks, so
// that line goes, while K=1 in [A] stays because it belongs to another section.
TEST(ProfileFile, DeleteKeyRemovesOnlyTheFirstMatchingLine) {
    const char* const before = "[A]\r\nK=1\r\n\r\n[b]\r\nk = 2\r\nK=3\r\nL=4\r\n";
    const char* const after = "[A]\r\nK=1\r\n\r\n[b]\r\nK=3\r\nL=4\r\n";
    ProfileFile file = ProfileFile::fromBytes(before);
    EXPECT_TRUE(file.deleteKey("B", "K"));
    EXPECT_EQ(file.toBytes(), after);
    EXPECT_EQ(file.readString("b", "k", ""), "3") << "the duplicate comes to light";
    EXPECT_FALSE(file.deleteKey("A", "L")) << "a key of another section is not deleted";
    EXPECT_FALSE(file.deleteKey("C", "K"));
    // The two refused deletes must leave the bytes as they were, not only return false.
    EXPECT_EQ(file.toBytes(), after);
}

TEST(ProfileFile, MissingFileReadsAsEmptyAndWriteCreatesIt) {
    TempFolder folder;
    const std::string path = folder.file("novo.ini");
    EXPECT_EQ(ReadProfileString(path, "A", "k", "def"), "def");
    EXPECT_EQ(ReadProfileInteger(path, "A", "k", 7), 7);
    ASSERT_TRUE(WriteProfileString(path, "A", "k", "v"));
    // The second write has to load what the first one saved; starting from an empty file would
    // lose k.
    ASSERT_TRUE(WriteProfileString(path, "A", "j", "w"));
    EXPECT_EQ(folder.read("novo.ini"), "[A]\r\nk=v\r\nj=w\r\n");
}

TEST(ProfileFile, FailedAtomicWriteLeavesOldFileWhole) {
    TempFolder folder;
    folder.write("cfg.ini", "[A]\r\nk=old\r\n");
    {
        // The new text takes 28 bytes, so a limit of 8 stops it partway. The inner block ends the
        // object's life before the file is read back.
        FileSizeLimit full(8); // a disk that fills up in the middle of the write
        EXPECT_FALSE(WriteProfileString(folder.file("cfg.ini"), "A", "k", "a much longer value"));
    }
    EXPECT_EQ(folder.read("cfg.ini"), "[A]\r\nk=old\r\n");
    // No folder to write into, and a folder standing where the file should be.
    EXPECT_FALSE(WriteFileAtomically(folder.file("missing/cfg.ini"), "new"));
    std::filesystem::create_directories(folder.file("dir.ini"));
    EXPECT_FALSE(WriteFileAtomically(folder.file("dir.ini"), "new"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("dir.ini")));
}

// The mask 07777 drops the file type bits and keeps the permissions with the set-id and sticky
// bits. EXPECT is used because ASSERT cannot stand in a function that returns a value.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The umask of the process for the life of the object.
struct Umask {
    mode_t old;
    // umask() sets the new mask and returns the previous one in the same call. The mask belongs to
    // the whole process, so files made by other threads meanwhile would get it too.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};

// A new file gets what open() would give it under the umask (a service's UMask=0027, a
// technician's umask 077); a replaced file keeps the mode it had; a caller's mask narrows
// either (a file holding a password).
TEST(ProfileFile, AtomicWriteHonoursTheUmaskAndKeepsAReplacedFilesMode) {
    struct Case {
        mode_t umask;
        mode_t before; // 0: no file yet
        // -1 means that the caller narrows nothing.
        int mask;
        mode_t after;
    };
    // Under umask 0027 a new file gets 0666 & ~0027 = 0640. A replaced file ignores the umask, so
    // 0664 stays 0664 under 077, and a caller's mask of 0600 cuts 0644 down to 0600.
    for (const Case c :
         {Case{077, 0, -1, 0600}, Case{022, 0, -1, 0644}, Case{002, 0, -1, 0664},
          Case{0027, 0, -1, 0640}, Case{022, 0640, -1, 0640}, Case{077, 0664, -1, 0664},
          Case{022, 0644, 0600, 0600}, Case{022, 0, 0600, 0600}}) {
        TempFolder folder;
        const std::string path = folder.file("Configuracao.ini");
        if (c.before != 0) {
            folder.write("Configuracao.ini", "old");
            // chmod() does not apply the umask, so the old file has exactly the mode of the case
            // whatever umask the tests run under.
            ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        }
        {
            const Umask mask(c.umask);
            ASSERT_TRUE(WriteFileAtomically(path, "new", c.mask));
        }
        EXPECT_EQ(ModeOf(path), c.after)
            << std::oct << "umask " << c.umask << ", before " << c.before << ", mask " << c.mask;
        EXPECT_EQ(folder.read("Configuracao.ini"), "new");
    }
}

TEST(ProfileFile, MegabyteLinesAndGarbageDoNotBreakReading) {
    std::string bytes = "[A]\r\nbig=" + std::string(1 << 20, 'x') + "\r\n";
    for (int i = 0; i < 4096; ++i) {
        // As 37 is odd, the low byte of i * 37 runs through all 256 values, 16 times over, so NUL,
        // line breaks, '[' and '=' all turn up in the garbage.
        bytes.push_back(static_cast<char>(i * 37));
    }
    // The leading line break ends the garbage, so that [B] begins a line of its own and is seen as
    // a section.
    bytes += "\r\n[B]\r\nk=ok\r\n";
    const ProfileFile file = ProfileFile::fromBytes(bytes);
    EXPECT_EQ(file.readString("A", "big", "").size(), std::size_t{1} << 20);
    EXPECT_EQ(file.readString("B", "k", ""), "ok");
    EXPECT_EQ(file.toBytes(), bytes);
}

} // namespace

TEST(ProfileFile, HexadecimalMinimumNegatesWithoutOverflow) {
    // "0x80000000" is the pattern of INT_MIN; negating that int would overflow.
    EXPECT_EQ(parseProfileInteger("-0x80000000"), INT_MIN);
    EXPECT_EQ(parseProfileInteger("0x80000000"), INT_MIN);
    // Hexadecimal digits are taken as a 32-bit pattern: FFFFFFFF is -1, and its negation is 1.
    // Decimal text is taken by its value, so 2147483648 is refused although 0x80000000 is
    // accepted, and 0x100000000 needs a 33rd bit.
    EXPECT_EQ(parseProfileInteger("-$FFFFFFFF"), 1);
    EXPECT_EQ(parseProfileInteger("-0x1"), -1);
    EXPECT_EQ(parseProfileInteger("-2147483648"), INT_MIN);
    EXPECT_EQ(parseProfileInteger("2147483648"), std::nullopt);
    EXPECT_EQ(parseProfileInteger("-0x100000000"), std::nullopt);
}
