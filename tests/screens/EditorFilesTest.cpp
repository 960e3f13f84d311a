/*
 * Runs the editor's file functions against files in a ScreenFolder that each test makes for
 * itself. The writer tests compare the saved file byte for byte, including key order and CR LF
 * line ends, and some then read it back with ReadEditorScreen or load it through ScreenSet, which
 * holds editor and server to one format. Other tests cover which file names count as standby
 * screens, how the next free name is picked, and how backgrounds are removed, listed and created.
 * Letters outside ASCII are written as single-byte escapes.
 */
#include "screens/EditorFiles.h"
#include "screens/BackgroundPicture.h"
#include "screens/ScreenSet.h"

#include "screens/Pictures.h"
#include "screens/ScreenFolder.h"

#include <QImage>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using namespace screens::editor;

// Rows start with X and Y of 1, size 10, Arial and style 0 but no text, because ResetRows gets
// true; with false the boxes would be empty and the style -1.
EditorScreen NewScreen() {
    EditorScreen screen;
    ResetRows(screen.Rows, true);
    return screen;
}

TEST(WriteEditorScreen, NewInvertedScreenWithRowsZeroAndThree) {
    ScreenFolder folder;
    folder.write("keep.txt", "");
    EditorScreen screen = NewScreen();
    screen.Invertido = true;
    screen.Rows[0].Text = "NOT";
    // The values stand in the order text, X, Y, size, face, style, which differs from the key
    // order in the file, where Size and Style come before Fonte.
    screen.Rows[3] = {"Pre\xe7o", "48", "31", "12", "Default", 1};
    ASSERT_TRUE(WriteEditorScreen(folder.telas("Tela_Grafica_0.cfg"), screen));
    // Rows 1 and 2 hold default values but no text, so they get neither a field nor a section. The
    // row number has two digits in MSG and no padding in the section name: row 3 gives [03,...]
    // and [Texto3]. Len counts the bytes of the text, 5 here, with the accented letter as one
    // byte.
    EXPECT_EQ(folder.read("Tela_Grafica_0.cfg"), "[Arquivo Base]\r\n"
                                                 "Invertido=1\r\n"
                                                 "MSG=[00,NOT];[03,Pre\xe7o];\r\n"
                                                 "\r\n"
                                                 "[Texto0]\r\n"
                                                 "Len=3\r\n"
                                                 "X=1\r\n"
                                                 "Y=1\r\n"
                                                 "Size=10\r\n"
                                                 "Style=0\r\n"
                                                 "Fonte=Arial\r\n"
                                                 "\r\n"
                                                 "[Texto3]\r\n"
                                                 "Len=5\r\n"
                                                 "X=48\r\n"
                                                 "Y=31\r\n"
                                                 "Size=12\r\n"
                                                 "Style=1\r\n"
                                                 "Fonte=Default\r\n"
                                                 "\r\n");
}

TEST(WriteEditorScreen, NoTextLeavesNoMsgAndNoSlotSections) {
    ScreenFolder folder;
    // This content must vanish completely: a writer that merged its keys into the existing file
    // would leave the old MSG or the Texto5 section behind.
    folder.write("x.cfg", "[Arquivo Base]\r\nMSG=[00,old];\r\n[Texto5]\r\nX=3\r\n");
    EditorScreen screen = NewScreen();
    ASSERT_TRUE(WriteEditorScreen(folder.telas("x.cfg"), screen));
    EXPECT_EQ(folder.read("x.cfg"), "[Arquivo Base]\r\n\r\n") << "the old file is replaced";

    // The second save goes over the first and shows that Arquivo comes before MSG, with its
    // backslashes unescaped. X is stored as the letters typed, so whoever reads the file has to
    // cope with text that is no number.
    screen.Arquivo = "C:\\Telas\\fundo.bmp";
    screen.Rows[1].Text = "a";
    screen.Rows[1].Style = -1;
    screen.Rows[1].X = "abc";
    ASSERT_TRUE(WriteEditorScreen(folder.telas("x.cfg"), screen));
    EXPECT_EQ(folder.read("x.cfg"), "[Arquivo Base]\r\n"
                                    "Arquivo=C:\\Telas\\fundo.bmp\r\n"
                                    "MSG=[01,a];\r\n\r\n"
                                    "[Texto1]\r\nLen=1\r\nX=abc\r\nY=1\r\nSize=10\r\nStyle=-1\r\n"
                                    "Fonte=Arial\r\n\r\n")
        << "boxes are written as they stand, no style chosen as -1";
}

// The schedule goes last, only the keys whose boxes hold text, each as typed; reading the
// file gives the boxes back the same, and the server reads from it the schedule the boxes
// describe.
TEST(WriteEditorScreen, ScheduleKeysAsTypedAndReadBackTheSame) {
    ScreenFolder folder;
    folder.write("keep.txt", "");
    EditorScreen screen = NewScreen();
    screen.Rows[0].Text = "NATAL";
    // The fourth box is empty and leaves no key between Dias and Fim. The leading space of the
    // last box is kept by quoting the value in the file. The third literal is split because the
    // letter b is a hex digit and would otherwise become part of the \xE1 escape.
    screen.Agenda = {"01/12", "24/12",
                     "s\xE1"
                     "b, dom",
                     "", " 22h"};
    ASSERT_TRUE(WriteEditorScreen(folder.telas("Tela_Grafica_4.cfg"), screen));
    EXPECT_EQ(folder.read("Tela_Grafica_4.cfg"), "[Arquivo Base]\r\n"
                                                 "MSG=[00,NATAL];\r\n"
                                                 "\r\n"
                                                 "[Texto0]\r\n"
                                                 "Len=5\r\nX=1\r\nY=1\r\nSize=10\r\nStyle=0\r\n"
                                                 "Fonte=Arial\r\n"
                                                 "\r\n"
                                                 "[Agenda]\r\n"
                                                 "De=01/12\r\n"
                                                 "Ate=24/12\r\n"
                                                 "Dias=s\xE1"
                                                 "b, dom\r\n"
                                                 "Fim=\" 22h\"\r\n"
                                                 "\r\n");
    const EditorScreen back = ReadEditorScreen(folder.telas("Tela_Grafica_4.cfg"));
    EXPECT_EQ(back.Agenda, screen.Agenda);
    EXPECT_EQ(back.Rows[0], screen.Rows[0]);

    // The standby screen comes after the not-found and found screens, which take indexes 0 and 1,
    // so one saved file gives a count of 3 and sits at index 2.
    ScreenSet set;
    set.LoadScreenSet(folder.path(), SettingsOf(9));
    ASSERT_EQ(set.count(), 3);
    // All the dates lie between 1 and 24 December, so the weekday and the hour decide. The 5th is
    // a Saturday and the 6th a Sunday, both listed; the 7th is a Monday and is refused even at
    // noon. The end hour is exclusive: 21:59 still shows, 22:00 does not.
    const screens::Schedule& read = set.entry(2).Agenda;
    EXPECT_TRUE(read.Shows(QDateTime(QDate(2026, 12, 5), QTime(21, 0)))) << read.problem();
    EXPECT_FALSE(read.Shows(QDateTime(QDate(2026, 12, 5), QTime(23, 0))));
    EXPECT_TRUE(read.Shows(QDateTime(QDate(2026, 12, 6), QTime(21, 59))));
    EXPECT_FALSE(read.Shows(QDateTime(QDate(2026, 12, 6), QTime(22, 0))));
    EXPECT_FALSE(read.Shows(QDateTime(QDate(2026, 12, 7), QTime(12, 0))));

    screen.Agenda = {"", "", "", "", ""};
    ASSERT_TRUE(WriteEditorScreen(folder.telas("Tela_Grafica_4.cfg"), screen));
    EXPECT_EQ(folder.read("Tela_Grafica_4.cfg").find("Agenda"), std::string::npos)
        << "empty boxes write no section";
}

struct StandbyNameCase {
    const char* name;
    bool standby;
};

TEST(IsStandbyFileName, OnlyTheNamesTheServerLoads) {
    // The number must have one or two digits, so 05 passes while 007 fails although its value is
    // small. Case matters, and the whole name must match, which rules out a trailing .bak.
    const StandbyNameCase cases[] = {
        {"Tela_Grafica_0.cfg", true},    {"Tela_Grafica_99.cfg", true},
        {"Tela_Grafica_05.cfg", true},   {"Tela_Grafica_100.cfg", false},
        {"Tela_Grafica_007.cfg", false}, {"tela_grafica_1.cfg", false},
        {"Localizado.cfg", false},       {"Tela_Grafica_1.cfg.bak", false},
    };
    for (const StandbyNameCase& c : cases) {
        EXPECT_EQ(IsStandbyFileName(c.name), c.standby) << c.name;
    }
}

TEST(ReadEditorScreen, ShowsOnlyExistingSectionsWithTheEditorsDefaults) {
    ScreenFolder folder;
    // Row 0 has an empty section and so shows the pure defaults: X 42, Y 1, size 14, Arial, style
    // 0. The default Y moves on by one for a section without a Y: row 0 takes 1, row 1 has its own
    // 5, row 2 takes 2 and row 4 takes 3. Style 7 is outside the list and becomes -1, while an X
    // of letters is kept as it stands.
    folder.write("a.cfg", "[Arquivo Base]\r\nMSG=[00,A];[01,B];[07,C];[12,D];\r\n"
                          "Arquivo=C:\\Prog\\Telas\\Fundo.BMP\r\nInvertido=True\r\n"
                          "[Texto0]\r\n"
                          "[Texto1]\r\nY=5\r\n"
                          "[Texto2]\r\nFonte=Courier\r\n"
                          "[Texto4]\r\nX=abc\r\nStyle=7\r\nSize=9\r\n"
                          "[texto6]\r\nStyle=3\r\nY=3\r\n");
    const EditorScreen screen = ReadEditorScreen(folder.telas("a.cfg"));
    EXPECT_FALSE(screen.Invertido) << "True is not an integer";
    EXPECT_EQ(screen.Arquivo, "C:\\Prog\\Telas\\Fundo.BMP");
    EXPECT_EQ(FileNamePart(screen.Arquivo), "Fundo.BMP");
    EXPECT_EQ(screen.Rows[0], (EditorRow{"A", "42", "1", "14", "Arial", 0}));
    EXPECT_EQ(screen.Rows[1], (EditorRow{"B", "42", "5", "14", "Arial", 0}))
        << "a Y of its own leaves the running default at 2";
    EXPECT_EQ(screen.Rows[2], (EditorRow{"", "42", "2", "14", "Courier", 0}));
    EXPECT_EQ(screen.Rows[3], (EditorRow{})) << "no section: the row stays empty";
    EXPECT_EQ(screen.Rows[4], (EditorRow{"", "abc", "3", "9", "Arial", -1}));
    EXPECT_EQ(screen.Rows[6], (EditorRow{"", "42", "3", "14", "Arial", 3}))
        << "section names match in any case";
    // A field in MSG without a Texto section still fills in the text, but the other boxes get no
    // defaults.
    EXPECT_EQ(screen.Rows[7], (EditorRow{"C", "", "", "", "", -1}));

    // Invertido is read as a number, and 2 counts as set although the writer puts 1.
    folder.write("b.cfg", "[Arquivo Base]\r\nInvertido=2\r\n");
    EXPECT_TRUE(ReadEditorScreen(folder.telas("b.cfg")).Invertido);
    // A file that is not there gives empty rows, not an exception.
    EXPECT_EQ(ReadEditorScreen(folder.telas("missing.cfg")).Rows[0], EditorRow{});
}

TEST(ReadEditorScreen, EditedAnswerScreenKeepsOnlyTheRowsWithText) {
    ScreenFolder folder;
    folder.write("Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,a];[01,b];[02,c];[03,d];[04,e];\r\n"
                                   "[Texto0]\r\nX=2\r\n[Texto1]\r\n[Texto2]\r\n[Texto3]\r\n"
                                   "[Texto4]\r\n[Texto5]\r\nX=9\r\n[Texto8]\r\nY=40\r\n");
    // Reading and saving with no edit between them must not change what the editor shows. Defaults
    // that were filled in on the first read, such as the running Y, become explicit keys on
    // saving, so the second read no longer depends on which other sections exist.
    const EditorScreen screen = ReadEditorScreen(folder.telas("Localizado.cfg"));
    ASSERT_TRUE(WriteEditorScreen(folder.telas("Localizado.cfg"), screen));
    const EditorScreen back = ReadEditorScreen(folder.telas("Localizado.cfg"));
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(back.Rows[static_cast<std::size_t>(n)], screen.Rows[static_cast<std::size_t>(n)])
            << "row " << n;
    }
    EXPECT_EQ(back.Rows[0].X, "2");
    EXPECT_EQ(back.Rows[1].X, "42") << "a missing X is saved as the editor showed it";
    EXPECT_EQ(back.Rows[5], EditorRow{}) << "a section without text is not saved";
    EXPECT_EQ(back.Rows[8], EditorRow{});
}

struct FreeCase {
    const char* name;
    std::vector<const char*> existing;
    const char* expected; // nullptr: none free
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FreeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FreeCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstFree : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FirstFree, TakesTheLowestUnusedNumber) {
    ScreenFolder folder;
    for (const char* name : GetParam().existing) {
        folder.write(name, "");
    }
    // The result is a full path, not a bare name, or an empty optional when no number is left.
    const auto path = FirstFreeStandbyFile(folder.telas(""));
    if (GetParam().expected == nullptr) {
        EXPECT_FALSE(path.has_value());
    } else {
        EXPECT_EQ(path, folder.telas(GetParam().expected));
    }
}

std::vector<const char*> AllHundred() {
    // The returned pointers refer to these strings, which therefore must outlive the call. A
    // further call clears them and invalidates the pointers handed out earlier.
    static std::vector<std::string> names;
    names.clear();
    for (int n = 0; n < 100; ++n) {
        names.push_back("Tela_Grafica_" + std::to_string(n) + ".cfg");
    }
    // Pointers are taken in a second loop, once names has stopped growing: a reallocation during
    // push_back could move the strings and leave earlier pointers dangling.
    std::vector<const char*> result;
    for (const std::string& name : names) {
        result.push_back(name.c_str());
    }
    return result;
}

// Names are compared as written: Tela_Grafica_05.cfg is a valid standby name, yet it leaves
// Tela_Grafica_5.cfg free. Numbers run from 0 to 99, so a hundred files exhaust them. The last
// argument supplies the test names, which GoogleTest requires to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstFree,
    ::testing::Values(
        FreeCase{"EmptyFolder", {}, "Tela_Grafica_0.cfg"},
        FreeCase{"AfterZeroAndOne",
                 {"Tela_Grafica_0.cfg", "Tela_Grafica_1.cfg", "Localizado.cfg"},
                 "Tela_Grafica_2.cfg"},
        FreeCase{"TwoDigitNameDoesNotTakeItsNumber",
                 {"Tela_Grafica_0.cfg", "Tela_Grafica_1.cfg", "Tela_Grafica_2.cfg",
                  "Tela_Grafica_3.cfg", "Tela_Grafica_4.cfg", "Tela_Grafica_05.cfg"},
                 "Tela_Grafica_5.cfg"},
        FreeCase{"GapIsFilled", {"Tela_Grafica_0.cfg", "Tela_Grafica_2.cfg"}, "Tela_Grafica_1.cfg"},
        FreeCase{"AllHundredTaken", AllHundred(), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveBackground, DeletesOnlyArquivo) {
    ScreenFolder folder;
    // The key is spelled in lower case to show that its case does not matter. The Arquivo key
    // under Texto0 must survive, since the removal is limited to the base section, and the
    // remaining lines must keep their bytes and order.
    folder.write("a.cfg", "[Arquivo Base]\r\nInvertido=1\r\narquivo=C:\\x.bmp\r\nMSG=[00,A];\r\n"
                          "\r\n[Texto0]\r\nArquivo=kept\r\n");
    EXPECT_TRUE(RemoveBackground(folder.telas("a.cfg")));
    EXPECT_EQ(folder.read("a.cfg"), "[Arquivo Base]\r\nInvertido=1\r\nMSG=[00,A];\r\n"
                                    "\r\n[Texto0]\r\nArquivo=kept\r\n");
    EXPECT_FALSE(RemoveBackground(folder.telas("a.cfg"))) << "nothing left to remove";
}

TEST(ScreenFolderFiles, ListsByExtensionInAnyCaseAndDeletes) {
    ScreenFolder folder;
    // The last two names are near misses: one has the extension in the middle, the other lacks the
    // dot.
    for (const char* name : {"b.CFG", "A.cfg", "c.bmp", "D.BMP", "e.cfg.txt", "fcfg"}) {
        folder.write(name, "");
    }
    const std::string telas = folder.telas("");
    // The order ignores case: c.bmp comes before D.BMP, whereas plain byte order would put the
    // capital first.
    EXPECT_EQ(ListScreenFiles(telas, ".cfg"), (std::vector<std::string>{"A.cfg", "b.CFG"}));
    EXPECT_EQ(ListScreenFiles(telas, ".bmp"), (std::vector<std::string>{"c.bmp", "D.BMP"}));
    // A name that does not exist must not stop the deletion of the others.
    DeleteScreenFiles(telas, {"A.cfg", "b.CFG", "gone.cfg"});
    EXPECT_TRUE(ListScreenFiles(telas, ".cfg").empty());
    EXPECT_TRUE(ListScreenFiles(folder.path() + "Nowhere/", ".cfg").empty());
}

TEST(CreateNewPicture, SavesTheFirstFreeNumberedPicture) {
    ScreenFolder folder;
    folder.write("Tela1.bmp", "");
    // The result has three forms: the path of the saved picture, an empty string when all the
    // names are taken, and nullopt when the folder cannot be written to.
    const auto path = CreateNewPicture(folder.telas(""));
    ASSERT_EQ(path, folder.telas("Tela2.bmp"));
    const QImage picture(QString::fromStdString(*path));
    ASSERT_EQ(picture.size(), QSize(128, 64));
    int black = 0;
    int grey = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // The alpha bits are forced on so that the comparisons below depend on red, green and
            // blue alone.
            const QRgb dot = picture.pixel(x, y) | 0xFF000000u;
            const bool dark = dot == 0xFF000000u;
            black += dark ? 1 : 0;
            // The conditional binds more loosely than ||, so this adds 0 for a black or white dot
            // and 1 for anything else.
            grey += dark || dot == 0xFFFFFFFFu ? 0 : 1;
            if (dark) {
                EXPECT_TRUE(x >= 20 && y >= 14) << "text starts at (20,14): " << x << "," << y;
            }
        }
    }
    EXPECT_GT(black, 40) << "the two texts are drawn";
    EXPECT_EQ(grey, 0) << "a background of one bit: every dot black or white";
    EXPECT_NO_THROW(screens::ReadBackgroundBmp(*path)) << "the renderer reads it";

    // Tela1 was written above and Tela2 was created by the call, so 3 to 19 complete the set.
    for (int n = 3; n <= 19; ++n) {
        folder.write("Tela" + std::to_string(n) + ".bmp", "");
    }
    EXPECT_EQ(CreateNewPicture(folder.telas("")), std::string()) << "all 19 names taken";
    EXPECT_EQ(CreateNewPicture(folder.path() + "Nowhere/"), std::nullopt);
}

} // namespace
