/*
 * Checks how a set of screens is loaded from the files of a folder and what a later load keeps.
 * The tests write files into a ScreenFolder, call LoadScreenSet with settings for a language, and
 * look at the entries. Entries 0 and 1 are the not-found and found screens, created as files when
 * missing; the standby screens follow in the order of their file numbers. A set that already has
 * both answer screens is reloaded in place, so the order of writes, loads and Empty decides the
 * result. The last tests cover failed writes and files that cannot be read.
 */
#include "screens/ScreenSet.h"
#include "screens/DefaultScreens.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFolder.h"
#include "support/FileSizeLimit.h"
#include "support/HostileFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

// Drops the folder, so expected lists can hold bare file names wherever the test folder lies.
std::string NameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Keeps the order of the set, so comparing the result checks the number, the names and the order
// of the entries at once.
std::vector<std::string> EntryNames(const ScreenSet& set) {
    std::vector<std::string> names;
    for (int i = 0; i < set.count(); ++i) {
        names.push_back(NameOf(set.entry(i).ArquivoCFG));
    }
    return names;
}

// The values expected of one text row: entry is the index in the set, slot the index in that
// entry's Linhas. The other fields are compared one by one with the row's X, Y, Size, Fonte and
// Style.
struct SlotExpectation {
    int entry;
    int slot;
    int x, y, size;
    std::string fonte;
    FontStyle style;
};

// One folder content and the set it must load as. Rows missing from expected are not checked, so a
// case with an empty list there is about the choice and order of the files alone.
struct LoadCase {
    const char* name;
    // The bytes are a std::string because they may hold zeros. The garbage case passes the length
    // 8 with its literal, which would otherwise end at its first byte and be empty.
    std::vector<std::pair<std::string, std::string>> files; // in Telas
    std::vector<std::string> entries;                       // file names, in screen order
    std::vector<SlotExpectation> expected;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(FirstLoad, ListsAndReadsTheFiles) {
    const LoadCase& c = GetParam();
    ScreenFolder folder;
    // The files must be in place before the load, which lists the folder.
    for (const auto& [name, bytes] : c.files) {
        folder.write(name, bytes);
    }
    // A new set for each case makes this a first load, with no entry left to be reused.
    ScreenSet set;
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    EXPECT_EQ(EntryNames(set), c.entries);
    for (int i = 0; i < set.count(); ++i) {
        // An entry holds the full path of its file, not just the name that EntryNames compares.
        EXPECT_EQ(set.entry(i).ArquivoCFG, folder.telas(c.entries[static_cast<std::size_t>(i)]));
        // Each entry has a picture of the display's size, whatever its file held, garbage
        // included.
        EXPECT_EQ(set.entry(i).Imagem.size(), QSize(128, 64)) << "entry " << i;
    }
    for (const SlotExpectation& e : c.expected) {
        const StructLinha& slot = set.entry(e.entry).Linhas[static_cast<std::size_t>(e.slot)];
        EXPECT_EQ(slot.X, e.x) << "entry " << e.entry << " slot " << e.slot;
        EXPECT_EQ(slot.Y, e.y) << "entry " << e.entry << " slot " << e.slot;
        EXPECT_EQ(slot.Size, e.size) << "entry " << e.entry << " slot " << e.slot;
        EXPECT_EQ(slot.Fonte, e.fonte) << "entry " << e.entry << " slot " << e.slot;
        EXPECT_EQ(slot.Style, e.style) << "entry " << e.entry << " slot " << e.slot;
    }
}

// The first flag of FontStyle is bold and the second italic.
const FontStyle Regular{};
const FontStyle Bold{true, false};
const FontStyle Italic{false, true};
const FontStyle BoldItalic{true, true};
// Has a base section but names no row, so an answer screen read from it shows the defaults of all
// its rows.
const std::string Empty = "[Arquivo Base]\r\nMSG=x\r\n";

// The ten rows of an answer screen whose file places none of them: X 1, size 10 and Y in steps of
// 16, so row 0 is at 1, row 3 at 49 and row 9 at 145.
std::vector<SlotExpectation> DefaultColumn(int entry) {
    std::vector<SlotExpectation> expected;
    for (int n = 0; n < 10; ++n) {
        expected.push_back({entry, n, 1, 1 + 16 * n, 10, "Default", Regular});
    }
    return expected;
}

// The found screen's rows without sections: stacked, but for the promotion's regular price
// and last day (rows 5 and 6), which stand where the default found screen has them.
std::vector<SlotExpectation> FoundDefaultColumn() {
    // Rows 5 and 6 would stand at 81 and 97 in the plain column. The rows after them are left as
    // they are, so row 7 is still expected at 113.
    std::vector<SlotExpectation> expected = DefaultColumn(1);
    expected[5] = {1, 5, 1, 50, 8, "Default", Regular};
    expected[6] = {1, 6, 74, 50, 8, "Default", Regular};
    return expected;
}

// The default Y starts at 1 and moves on by 16 only after a row whose Y equals it. With Texto0 at
// Y=5 it stays 1, so row 1 gets 1 and row 2 gets 17. With Texto0 at 1 and Texto1 at 33 it goes to
// 17, is not moved by the 33, and gives rows 2, 3 and 4 the values 17, 33 and 49. In a standby
// file, rows without a section are skipped: they stay all zero and do not move the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLoad,
    ::testing::Values(
        LoadCase{"EmptyFolderGetsTheTwoAnswerScreens",
                 {},
                 {"Nao_Localizado.cfg", "Localizado.cfg"},
                 {{0, 0, 45, 10, 14, "Default", Regular}, {1, 3, 48, 31, 12, "Default", Bold}}},
        LoadCase{
            "PlainNumberWinsOverTwoDigitsAndOthersAreNeverLoaded",
            {{"Tela_Grafica_5.cfg", Empty},
             {"Tela_Grafica_05.cfg", Empty},
             {"Tela_Grafica_08.cfg", Empty},
             {"Tela_Grafica_100.cfg", Empty},
             {"Tela_Grafica_007.cfg", Empty},
             {"Tela_Grafica_x.cfg", Empty}},
            {"Nao_Localizado.cfg", "Localizado.cfg", "Tela_Grafica_5.cfg", "Tela_Grafica_08.cfg"},
            {}},
        LoadCase{"StandbyScreensInNumberOrderNotByName",
                 {{"Tela_Grafica_10.cfg", Empty},
                  {"Tela_Grafica_2.cfg", Empty},
                  {"Tela_Grafica_0.cfg", Empty},
                  {"Tela_Grafica_99.cfg", Empty}},
                 {"Nao_Localizado.cfg", "Localizado.cfg", "Tela_Grafica_0.cfg",
                  "Tela_Grafica_2.cfg", "Tela_Grafica_10.cfg", "Tela_Grafica_99.cfg"},
                 {}},
        LoadCase{"AnswerScreenWithoutSlotSectionsStacksTheDefaults",
                 {{"Localizado.cfg", Empty}},
                 {"Nao_Localizado.cfg", "Localizado.cfg"},
                 FoundDefaultColumn()},
        LoadCase{"GivenYOtherThanRunningDefaultLeavesItInPlace",
                 {{"Localizado.cfg", "[texto0]\r\nY=5\r\n[TEXTO1]\r\nx=7\r\n"}},
                 {"Nao_Localizado.cfg", "Localizado.cfg"},
                 {{1, 0, 1, 5, 10, "Default", Regular},
                  {1, 1, 7, 1, 10, "Default", Regular},
                  {1, 2, 1, 17, 10, "Default", Regular}}},
        LoadCase{"GivenYEqualToRunningDefaultMovesIt",
                 {{"Localizado.cfg", "[Texto0]\r\nY=1\r\n[Texto1]\r\nY=33\r\n"}},
                 {"Nao_Localizado.cfg", "Localizado.cfg"},
                 {{1, 0, 1, 1, 10, "Default", Regular},
                  {1, 1, 1, 33, 10, "Default", Regular},
                  {1, 2, 1, 17, 10, "Default", Regular},
                  {1, 3, 1, 33, 10, "Default", Regular},
                  {1, 4, 1, 49, 10, "Default", Regular}}},
        LoadCase{"StandbyReadsOnlyTheSlotsItsFileNames",
                 {{"Tela_Grafica_1.cfg", "[Texto2]\r\nY=30\r\nFonte=Arial\r\nSize=9\r\n"
                                         "[Texto7]\r\nX=4\r\n[Texto12]\r\nX=9\r\n"}},
                 {"Nao_Localizado.cfg", "Localizado.cfg", "Tela_Grafica_1.cfg"},
                 {{2, 2, 1, 30, 9, "Arial", Regular},
                  {2, 7, 4, 1, 10, "Default", Regular},
                  {2, 0, 0, 0, 0, "", Regular},
                  {2, 9, 0, 0, 0, "", Regular}}},
        LoadCase{"StandbyRunningDefaultMovesOnlyForReadSlots",
                 {{"Tela_Grafica_1.cfg", "[Texto2]\r\n[Texto7]\r\n"}},
                 {"Nao_Localizado.cfg", "Localizado.cfg", "Tela_Grafica_1.cfg"},
                 {{2, 2, 1, 1, 10, "Default", Regular}, {2, 7, 1, 17, 10, "Default", Regular}}},
        LoadCase{"StyleNumbersUseTheLowEightBits",
                 {{"Tela_Grafica_1.cfg",
                   "[Texto0]\r\nStyle=257\r\n[Texto1]\r\nStyle=-1\r\n[Texto2]\r\nStyle=4\r\n"
                   "[Texto3]\r\nStyle=2\r\n[Texto4]\r\nStyle=3\r\n[Texto5]\r\nStyle=bold\r\n"}},
                 {"Nao_Localizado.cfg", "Localizado.cfg", "Tela_Grafica_1.cfg"},
                 {{2, 0, 1, 1, 10, "Default", Bold},
                  {2, 1, 1, 17, 10, "Default", Regular},
                  {2, 2, 1, 33, 10, "Default", Regular},
                  {2, 3, 1, 49, 10, "Default", Italic},
                  {2, 4, 1, 65, 10, "Default", BoldItalic},
                  {2, 5, 1, 81, 10, "Default", Regular}}},
        LoadCase{"NonIntegerValuesTakeTheirDefaults",
                 {{"Localizado.cfg", "[Texto0]\r\nX=abc\r\nY=\r\nSize=1.5\r\nFonte=  Arial  \r\n"}},
                 {"Nao_Localizado.cfg", "Localizado.cfg"},
                 {{1, 0, 1, 1, 10, "Arial", Regular}}},
        LoadCase{"BinaryGarbageAndMegabyteLinesReadAsDefaults",
                 {{"Localizado.cfg", std::string("\0\xff\xfe[\x01]\r\n", 8) +
                                         std::string(1 << 20, '\x9d') + "\r\n[Texto0\r\n" +
                                         std::string(1 << 20, '[') + "\n=\n"},
                  {"Tela_Grafica_3.cfg", std::string(1 << 20, '\0')}},
                 {"Nao_Localizado.cfg", "Localizado.cfg", "Tela_Grafica_3.cfg"},
                 FoundDefaultColumn()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenSet, BaseSectionIsReadWithInversionOnlyForNonzeroIntegers) {
    ScreenFolder folder;
    // Standby files 1, 2 and 3 become entries 2, 3 and 4, behind the two answer screens that the
    // load creates.
    folder.write("Tela_Grafica_1.cfg",
                 "[arquivo base]\r\nArquivo = C:\\Telas\\fundo.bmp \r\nMSG=[00,A\xe7];\r\n"
                 "Invertido=1\r\n");
    folder.write("Tela_Grafica_2.cfg", "[Arquivo Base]\r\nInvertido=True\r\n");
    folder.write("Tela_Grafica_3.cfg", "[Arquivo Base]\r\nInvertido=-7\r\n");
    ScreenSet set;
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    ASSERT_EQ(set.count(), 5);
    // The blank before the line end is not part of the value.
    EXPECT_EQ(set.entry(2).Arquivo, "C:\\Telas\\fundo.bmp");
    // The text keeps its Windows-1252 byte 0xE7; it is not converted to UTF-8 on reading.
    EXPECT_EQ(set.entry(2).MSG, "[00,A\xe7];");
    EXPECT_TRUE(set.entry(2).Invertido);
    // "True" is not an integer and so counts as 0, while -7 in the next file is not zero and
    // inverts.
    EXPECT_FALSE(set.entry(3).Invertido);
    EXPECT_TRUE(set.entry(4).Invertido);
    // No file for this screen was written above, so the text comes from the one the load created
    // and then read back.
    EXPECT_EQ(set.entry(0).MSG, "[00,N\xc3O];[01,LOCALIZADO!];");
    EXPECT_FALSE(set.entry(0).Invertido);
}

// A standby screen takes the schedule of its [Agenda]; an answer screen is always shown,
// whatever its file says. Each standby file whose schedule is not understood is named once
// per read, with the key and value as the file gives them.
TEST(ScreenSet, StandbyScreensTakeTheirScheduleAndNameTheBrokenOnes) {
    ScreenFolder folder;
    // Saturday and Sunday from 07:00 up to 10:00, so the two Saturday moments below fall one
    // inside and one outside.
    const std::string agenda = "[Agenda]\r\nDias=6,7\r\nInicio=07:00\r\nFim=10:00\r\n";
    // The answer screen gets the same section as the first standby screen, to show that it is
    // ignored there and obeyed in the other.
    folder.write("Nao_Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,X];\r\n" + agenda);
    folder.write("Tela_Grafica_1.cfg", "[Arquivo Base]\r\nMSG=[00,A];\r\n" + agenda);
    folder.write("Tela_Grafica_2.cfg", "[Arquivo Base]\r\nMSG=[00,B];\r\n");
    // The first name is a valid day and the second is not. One unknown name breaks the whole key;
    // the day that was understood is not kept.
    folder.write("Tela_Grafica_3.cfg", "[Agenda]\r\nDias=s\xE1"
                                       "b,feriado\r\n");
    ScreenSet set;
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    ASSERT_EQ(set.count(), 5);
    const QDateTime saturdayMorning(QDate(2026, 12, 5), QTime(8, 0));
    const QDateTime saturdayNoon(QDate(2026, 12, 5), QTime(12, 0));
    // Under the section in its file this screen would be hidden on weekdays, and an answer to a
    // customer's scan would be lost.
    EXPECT_TRUE(set.entry(0).Agenda.always());
    EXPECT_TRUE(set.entry(2).Agenda.Shows(saturdayMorning));
    EXPECT_FALSE(set.entry(2).Agenda.Shows(saturdayNoon));
    EXPECT_TRUE(set.entry(3).Agenda.always());
    EXPECT_TRUE(set.entry(4).Agenda.broken());
    // The value is quoted with its original byte 0xE1, so the expected text must hold that byte
    // and not its UTF-8 form.
    const std::vector<std::string> named{folder.telas("Tela_Grafica_3.cfg") +
                                         ": [Agenda] Dias=s\xE1"
                                         "b,feriado"};
    EXPECT_EQ(set.scheduleProblems(), named);
    // problems() is for files that could not be read. This file was read, so its bad schedule is
    // listed in scheduleProblems() alone.
    EXPECT_TRUE(set.problems().empty());
    folder.write("Tela_Grafica_3.cfg", "[Agenda]\r\nDias=sab\r\n");
    // Reads the changed file into the entry already there, without another LoadScreenSet. The list
    // of schedule problems is made anew by the read, not added to.
    set.ReadScreenFiles();
    EXPECT_TRUE(set.scheduleProblems().empty()) << "a mended file is named no more";
    // The mended file names a day but no hours, so noon is shown here although the hours of the
    // first standby screen exclude it.
    EXPECT_TRUE(set.entry(4).Agenda.Shows(saturdayNoon));
}

TEST(ScreenSet, FirstLoadWritesTheAnswerScreensOfTheLanguage) {
    ScreenFolder folder;
    ScreenSet set;
    // The number given to SettingsOf selects the names and texts of the answer screens: 9 gives
    // Nao_Localizado.cfg in the other tests, 10 gives the English pair.
    set.LoadScreenSet(folder.path(), SettingsOf(10));
    EXPECT_EQ(EntryNames(set), (std::vector<std::string>{"Not_Found.cfg", "Found.cfg"}));
    const StructBase& notFound = set.entry(0);
    EXPECT_EQ(notFound.MSG, "[00,NOT];[01,FOUND!];");
    // Tuples compare the place and size of a row in one expectation.
    EXPECT_EQ(std::make_tuple(notFound.Linhas[0].X, notFound.Linhas[0].Y, notFound.Linhas[0].Size),
              std::make_tuple(45, 10, 14));
    EXPECT_EQ(std::make_tuple(notFound.Linhas[1].X, notFound.Linhas[1].Y, notFound.Linhas[1].Size),
              std::make_tuple(30, 32, 14));
    EXPECT_EQ(notFound.Linhas[1].Style, FontStyle{});
    // A first load creates the answer screens of the chosen language only, not those of another
    // one.
    EXPECT_FALSE(std::filesystem::exists(folder.telas("Localizado.cfg")));
}

TEST(ScreenSet, ExistingAnswerScreenIsNotRewritten) {
    ScreenFolder folder;
    // Has no row sections, unlike the default screen, so a rewrite or a completed file would show
    // in the comparison of the bytes.
    const std::string mine = "[Arquivo Base]\r\nMSG=[00,MEU];\r\n";
    folder.write("Nao_Localizado.cfg", mine);
    ScreenSet set;
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    EXPECT_EQ(folder.read("Nao_Localizado.cfg"), mine);
    EXPECT_EQ(set.entry(0).MSG, "[00,MEU];");
}

// A found screen written before rows 5 and 6 existed draws a promotion's fields where the
// default found screen does, on the note's line, not over the price as the running Y default
// (33 and 49 after rows at 1, 17, 31, 31, 50) would; rows the file places stay as placed,
// and no other screen is touched.
TEST(ScreenSet, FoundScreenWithoutPromotionRowsGetsTheirDefaultPlaces) {
    // Rows 0 and 1 match the running default and move it from 1 to 17 and then to 33. Rows 2, 3
    // and 4 stand at 31, 31 and 50, which do not match, so it is still 33 when row 5 is reached.
    const std::string before = "[Arquivo Base]\r\nMSG=[00,Descri\xe7\xe3o 1];\r\n"
                               "[Texto0]\r\nY=1\r\n[Texto1]\r\nY=17\r\n[Texto2]\r\nY=31\r\n"
                               "[Texto3]\r\nY=31\r\n[Texto4]\r\nX=1\r\nY=50\r\nSize=8\r\n";
    // Leaves out the style, which this test does not check.
    const auto rowsOf = [](const StructLinha& row) {
        return std::tuple(row.X, row.Y, row.Size, row.Fonte);
    };
    {
        ScreenFolder folder;
        folder.write("Localizado.cfg", before);
        folder.write("Tela_Grafica_0.cfg", "[Arquivo Base]\r\nMSG=a\r\n[Texto5]\r\nX=3\r\n");
        ScreenSet set;
        set.LoadScreenSet(folder.path(), SettingsOf(9));
        const StructBase& found = set.entry(screens::FoundScreen);
        EXPECT_EQ(rowsOf(found.Linhas[5]), std::tuple(1, 50, 8, std::string("Default")));
        EXPECT_EQ(rowsOf(found.Linhas[6]), std::tuple(74, 50, 8, std::string("Default")));
        // Rows 5 and 6 are placed at 50 but still count as 33 and 49 in the running default, which
        // therefore reaches 65 for row 7. Were they counted at 50, row 7 would be at 33.
        EXPECT_EQ(found.Linhas[7].Y, 65) << "the rows after them keep their running default";
        EXPECT_EQ(folder.read("Localizado.cfg"), before) << "the file is not written";
        EXPECT_EQ(set.entry(0).Linhas[5].Y, 49) << "the not-found screen keeps its running default";
        // A standby file that names row 5 keeps its own X rather than the 1 of the found screen.
        EXPECT_EQ(set.entry(2).Linhas[5].X, 3);
    }
    ScreenFolder folder;
    // Only row 6 is given a section here, so the two rows are seen to be handled apart: row 5
    // still moves to 50 while row 6 stays where the file puts it.
    folder.write("Localizado.cfg", before + "[Texto6]\r\nX=90\r\nY=2\r\n");
    ScreenSet set;
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    EXPECT_EQ(set.entry(screens::FoundScreen).Linhas[5].Y, 50);
    // The file gives no size for row 6, and it gets the ordinary 10, not the 8 that goes with the
    // default place.
    EXPECT_EQ(rowsOf(set.entry(screens::FoundScreen).Linhas[6]),
              std::tuple(90, 2, 10, std::string("Default")))
        << "a placed row is the file's";
}

// A reload keeps entries 0 and 1 with their pictures, reuses standby entries that are
// still counted and rescans the folder.
class Reload : public ::testing::Test {
protected:
    // Files 1, 2 and 3 become entries 2, 3 and 4. Only file 2 names row 5, so an X of 40 there
    // tells the tests below which entry once held that file. If the count is wrong the assertion
    // fails and the test body is not run.
    void SetUp() override {
        folder.write("Tela_Grafica_1.cfg", "[Arquivo Base]\r\nMSG=one\r\n");
        folder.write("Tela_Grafica_2.cfg", "[Arquivo Base]\r\nMSG=two\r\n[Texto5]\r\nX=40\r\n");
        folder.write("Tela_Grafica_3.cfg", "[Arquivo Base]\r\nMSG=three\r\n");
        set.LoadScreenSet(folder.path(), settings);
        ASSERT_EQ(set.count(), 5);
    }
    // The language switch renames the answer screens and changes their names in settings.
    void SwitchAnswerScreensToEnglish() {
        // The set is not passed, so its entries still hold the old paths after the switch.
        screens::SwitchAnswerScreens(folder.path(), settings, 10);
    }

    // The same settings object serves the first load and the reloads, so a change made between
    // them is seen by the next load.
    ScreenFolder folder;
    Settings settings = SettingsOf(9);
    ScreenSet set;
};

TEST_F(Reload, DeletedStandbyFileMovesTheLaterScreensDown) {
    // Qt gives a picture another cache key when its content is changed or replaced, so an equal
    // key after the reload means that the picture was left alone.
    const qint64 picture0 = set.entry(0).Imagem.cacheKey();
    const qint64 picture2 = set.entry(2).Imagem.cacheKey();
    std::filesystem::remove(folder.telas("Tela_Grafica_1.cfg"));
    set.LoadScreenSet(folder.path(), settings);
    ASSERT_EQ(set.count(), 4);
    // The texts move down one entry: entry 2 held "one" and now reads file 2, and entry 3 reads
    // file 3. The old entry 4 is dropped from the end.
    EXPECT_EQ(set.entry(2).MSG, "two");
    EXPECT_EQ(set.entry(3).MSG, "three");
    EXPECT_EQ(set.entry(0).Imagem.cacheKey(), picture0) << "entry 0 keeps its picture";
    EXPECT_EQ(set.entry(2).Imagem.cacheKey(), picture2) << "a reused entry keeps its picture";
}

TEST_F(Reload, ReusedStandbyEntryKeepsSlotsItsNewFileDoesNotName) {
    // File 1 gets the section itself, so the 40 in entry 2 below comes from its file. Entry 3 held
    // file 2 and will read file 3, which has no section for row 5.
    folder.write("Tela_Grafica_1.cfg", "[Arquivo Base]\r\nMSG=one\r\n[Texto5]\r\nX=40\r\n");
    std::filesystem::remove(folder.telas("Tela_Grafica_2.cfg"));
    set.LoadScreenSet(folder.path(), settings);
    ASSERT_EQ(set.count(), 4);
    EXPECT_EQ(set.entry(2).Linhas[5].X, 40);
    EXPECT_EQ(set.entry(3).MSG, "three");
    EXPECT_EQ(set.entry(3).Linhas[5].X, 40) << "left from Tela_Grafica_2.cfg in the reused entry";
}

TEST_F(Reload, EntryBeyondTheOldCountIsNew) {
    // Shrinks the set to four entries first, so that the old entry 4 is gone before the set grows
    // again.
    std::filesystem::remove(folder.telas("Tela_Grafica_3.cfg"));
    set.LoadScreenSet(folder.path(), settings);
    ASSERT_EQ(set.count(), 4);
    folder.write("Tela_Grafica_0.cfg", "[Arquivo Base]\r\nMSG=zero\r\n");
    folder.write("Tela_Grafica_4.cfg", "[Arquivo Base]\r\nMSG=four\r\n");
    set.LoadScreenSet(folder.path(), settings);
    ASSERT_EQ(set.count(), 6);
    // Files 0, 1, 2 and 4 are now entries 2 to 5. Entries 2 and 3 are reused, entries 4 and 5 are
    // new.
    EXPECT_EQ(set.entry(2).MSG, "zero");
    EXPECT_EQ(set.entry(4).MSG, "two");
    // This entry is new, so the 40 is read from file 2, not left over from an earlier load.
    EXPECT_EQ(set.entry(4).Linhas[5].X, 40);
    EXPECT_EQ(set.entry(5).MSG, "four");
    EXPECT_EQ(set.entry(5).Linhas[5].X, 0) << "appended entries start all zero";
    // A new entry still gets its picture; it is the rows that start at zero.
    EXPECT_EQ(set.entry(5).Imagem.size(), QSize(128, 64));
}

TEST_F(Reload, AnswerScreensKeepThePathsOfTheFirstLoad) {
    // A value no file holds, so the check after the reload shows that answer screens have their
    // rows set again, unlike the standby rows a file does not name.
    set.entry(0).Linhas[3].Y = 77; // as the standby message does in memory
    SwitchAnswerScreensToEnglish();
    set.LoadScreenSet(folder.path(), settings);
    // The settings name the English files by now, but a reload takes the paths from the entries
    // and not from the settings.
    EXPECT_EQ(NameOf(set.entry(0).ArquivoCFG), "Nao_Localizado.cfg");
    EXPECT_EQ(NameOf(set.entry(1).ArquivoCFG), "Localizado.cfg");
    // Those files were renamed away: both answer screens read as empty files.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(set.entry(i).MSG, "") << i;
        EXPECT_EQ(set.entry(i).Linhas[3].X, 1) << i;
        // With no row placed by a file, row 3 gets the running default 1 + 3 * 16 = 49 in place of
        // the 77 set above.
        EXPECT_EQ(set.entry(i).Linhas[3].Y, 49) << i;
        EXPECT_EQ(set.entry(i).Linhas[3].Fonte, "Default") << i;
    }
}

TEST_F(Reload, EmptiedSetLoadsAsFirstLoadAgain) {
    settings = SettingsOf(11);
    // Without this call the load would be a reload and would keep the Portuguese paths, as in the
    // test before. An empty set takes the names from the settings, and the answer screens of the
    // other language left in the folder are not listed.
    set.Empty();
    set.LoadScreenSet(folder.path(), settings);
    EXPECT_EQ(EntryNames(set),
              (std::vector<std::string>{"No_Ubicado.cfg", "Ubicado.cfg", "Tela_Grafica_1.cfg",
                                        "Tela_Grafica_2.cfg", "Tela_Grafica_3.cfg"}));
    EXPECT_EQ(set.entry(2).Linhas[5].X, 0) << "after a first load every standby entry is new";
    // Leaves the set without entries, so count() is valid after it and gives 0.
    set.FreeScreenSet();
    EXPECT_EQ(set.count(), 0);
}

TEST(ScreenSetFailure, FolderThatCannotBeCreatedIsReportedAfterReading) {
    ScreenFolder folder;
    // The inner folder is the parent of Telas, so this puts a plain file where the load needs a
    // directory, and creating that directory fails.
    folder.folder.write("Telas", "a file where the folder should be");
    ScreenSet set;
    EXPECT_THROW(set.LoadScreenSet(folder.path(), SettingsOf(9)), ScreenError);
    // The failure comes before any screen is listed, so there is nothing to read and the set stays
    // empty.
    EXPECT_EQ(set.count(), 0);
}

TEST(ScreenSetFailure, EntriesListedBeforeAFailedWriteAreReadThenTheFailurePasses) {
    ScreenFolder folder;
    // Since this screen exists, the load can list it without writing, and the first write it
    // attempts is that of the found screen.
    folder.write("Nao_Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,MEU];\r\n");
    ScreenSet set;
    {
        // The limit holds for this block only; the load after it must be able to write.
        const FileSizeLimit full(0); // the found screen cannot be written
        EXPECT_THROW(set.LoadScreenSet(folder.path(), SettingsOf(9)), ScreenError);
    }
    // The error is thrown after the listed entry was read, so the caller is left with a usable
    // screen and not with an entry lacking its text.
    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.entry(0).MSG, "[00,MEU];");
    // No empty or partial file may stay behind, since the next load would take it for an existing
    // screen and not write the default.
    EXPECT_FALSE(std::filesystem::exists(folder.telas("Localizado.cfg")));
    // The next load starts over as a first load and completes the set.
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    EXPECT_EQ(EntryNames(set), (std::vector<std::string>{"Nao_Localizado.cfg", "Localizado.cfg"}));
    // An X of 14 is not the general default of 1, so the found screen was both written and read by
    // the second load.
    EXPECT_EQ(set.entry(1).Linhas[2].X, 14);
}

TEST(StyleFromNumber, TakesTheLowEightBits) {
    struct Case {
        int number;
        FontStyle style;
    };
    // The low byte is compared as a whole, not bit by bit: 255 has both low bits set and is still
    // regular. 257 is 0x101 and leaves 1, bold; 0x103 leaves 3, bold and italic; -254 ends in the
    // byte 0x02, italic; -1 ends in 0xFF, regular.
    for (const Case& c :
         {Case{0, {}}, Case{1, {true, false}}, Case{2, {false, true}}, Case{3, {true, true}},
          Case{4, {}}, Case{-1, {}}, Case{255, {}}, Case{257, {true, false}},
          Case{0x103, {true, true}}, Case{-254, {false, true}}}) {
        EXPECT_EQ(screens::StyleFromNumber(c.number), c.style) << c.number;
    }
}

} // namespace

namespace {

// One kind of bad file in the place of the first standby screen. A file that is not listed has no
// entry and so no problem either: such cases have "" as their problem too.
struct HostileScreenCase {
    Hostile kind;
    bool listed;         // the file is one of the screens
    const char* problem; // after "<path>: "; "" when the file was read
};

void PrintTo(const HostileScreenCase& c, std::ostream* os) {
    *os << HostileName(c.kind);
}

class HostileScreenFile : public ::testing::TestWithParam<HostileScreenCase> {};

// A standby screen file that cannot be read ends the load at once: the screen keeps the
// defaults of an empty file, and problems() names the file and the reason. A merely
// malformed file is read.
TEST_P(HostileScreenFile, LoadsWithTheDefaultsAndNamesTheFile) {
    const HostileScreenCase& c = GetParam();
    ScreenFolder folder;
    // A good screen text for MakeHostile to work from. The row stands at 7, 9 and not at the
    // defaults, so it can be told whether the text was read.
    const std::string start = "[Arquivo Base]\r\nMSG=[00,OLA];\r\n[Texto0]\r\nX=7\r\nY=9\r\n";
    // The path is relative to the parent folder, hence the Telas in front.
    MakeHostile(folder.folder, "Telas/Tela_Grafica_0.cfg", c.kind, start);
    ScreenSet set;
    // Opening a FIFO without a writer can block, and a read of a device like /dev/zero has no end,
    // so the load runs under a time limit that turns a hang into a failure. The set is captured by
    // reference and can be checked afterwards.
    WithinTimeLimit([&] {
        set.LoadScreenSet(folder.path(), SettingsOf(9));
        return 0;
    });
    // Two answer screens, and the file itself if it is listed. This has to be an assertion,
    // because the checks below use entry 2.
    ASSERT_EQ(set.count(), c.listed ? 3 : 2);
    if (*c.problem == '\0') {
        // The streamed message is evaluated only when the expectation fails, that is when the list
        // has a front element.
        EXPECT_TRUE(set.problems().empty()) << set.problems().front();
    } else {
        // Compares the whole list, so the file must be named once and no other file with it.
        EXPECT_EQ(set.problems(),
                  std::vector<std::string>{folder.telas("Tela_Grafica_0.cfg") + ": " + c.problem});
        // The text given to MakeHostile must not turn up when the file was refused.
        EXPECT_EQ(set.entry(2).MSG, "");
    }
    // A truncated file is read up to its cut, so the text and the X that come before it must have
    // arrived.
    if (c.kind == Hostile::Truncated) {
        EXPECT_EQ(set.entry(2).MSG, "[00,OLA];");
        EXPECT_EQ(set.entry(2).Linhas[0].X, 7);
    }
}

// The limit of 4194304 bytes is 4 * 1024 * 1024, so the file with a line of a megabyte is below it
// and is read, while the sparse one is refused for its size. Garbage and truncated content are no
// problem in themselves: what cannot be understood gives defaults, and problems() stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileScreenFile,
    ::testing::Values(
        HostileScreenCase{Hostile::Fifo, true, "is a FIFO, not a regular file"},
        HostileScreenCase{Hostile::DevZero, true, "is a character device, not a regular file"},
        // No file at the path as far as the listing of the screens can tell.
        HostileScreenCase{Hostile::SymlinkLoop, false, ""},
        HostileScreenCase{Hostile::Folder, false, ""},
        HostileScreenCase{Hostile::Sparse4GB, true, "larger than the limit of 4194304 bytes"},
        HostileScreenCase{Hostile::Garbage, true, ""},
        HostileScreenCase{Hostile::MegabyteLine, true, ""},
        HostileScreenCase{Hostile::Truncated, true, ""}),
    [](const auto& info) { return std::string(HostileName(info.param.kind)); });

} // namespace
