/*
 * Checks the default answer screens, found and not found, in Portuguese (9), English (10) and
 * Spanish (11), and their change from one language to another. Each test works on the Telas folder
 * inside a ScreenFolder of its own. WriteDefaultScreen is first compared byte for byte on new
 * files, then over an existing file, where only the keys it writes may change. SwitchAnswerScreens
 * starts from two Portuguese files with their own layout, and the tests follow the files on disk
 * together with the file names in the settings, since both have to change in step.
 */
#include "screens/DefaultScreens.h"
#include "platform/ProfileFile.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The slot layout of every default found screen: an empty line after the Fonte of
// Texto0 to Texto2, Texto4 and Texto5, none after Texto3 and Texto6. The promotion's regular
// price (Texto5) and last day (Texto6) share the note's line.
const std::string FoundSlots =
    "[Texto0]\r\nX=2\r\nY=1\r\nSize=10\r\nStyle=0\r\nFonte=Default\r\n\r\n"
    "[Texto1]\r\nX=2\r\nY=17\r\nSize=10\r\nStyle=0\r\nFonte=Default\r\n\r\n"
    "[Texto2]\r\nX=14\r\nY=31\r\nSize=12\r\nStyle=1\r\nFonte=Default\r\n\r\n"
    "[Texto3]\r\nX=48\r\nY=31\r\nSize=12\r\nStyle=1\r\nFonte=Default\r\n"
    "[Texto4]\r\nX=1\r\nY=50\r\nSize=8\r\nStyle=0\r\nFonte=Default\r\n\r\n"
    "[Texto5]\r\nX=1\r\nY=50\r\nSize=8\r\nStyle=0\r\nFonte=Default\r\n\r\n"
    "[Texto6]\r\nX=74\r\nY=50\r\nSize=8\r\nStyle=0\r\nFonte=Default\r\n";

// One file to be written: which is 1 for the found screen and 0 for the not-found one, file is its
// name inside Telas, and bytes is the entire content, with CRLF line ends and one byte for each
// accented letter.
struct DefaultFileCase {
    const char* name;
    int language;
    int which;
    std::string file;
    std::string bytes;
};

void PrintTo(const DefaultFileCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultFile : public ::testing::TestWithParam<DefaultFileCase> {};

TEST_P(DefaultFile, HasTheExactBytes) {
    const DefaultFileCase& c = GetParam();
    ScreenFolder folder;
    const Settings settings = SettingsOf(c.language);
    // Only the found cases get Telas made for them here. The not-found cases skip this step, so
    // WriteDefaultScreen is tried from both starting points.
    if (c.which == screens::FoundScreen) {
        std::filesystem::create_directories(folder.telas(""));
    }
    screens::WriteDefaultScreen(folder.path(), c.which, settings);
    EXPECT_EQ(folder.read(c.file), c.bytes);
    // Counts the directory entries from the first to the end iterator, so a leftover temporary
    // file or a screen under a second name would fail the case.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.telas("")),
                            std::filesystem::directory_iterator()),
              1)
        << "no other file is left in Telas";
}

// Each MSG entry pairs a two-digit slot number with its text, so [05,...] belongs to Texto5, and
// the text may itself hold a comma, as in 12,90. The found layout is the same in the three
// languages, but the X values of the not-found screen go with the words: LOCALIZADO! starts at 3,
// UBICADO! at 22 and FOUND! at 30. When editing texts, mind that a hex escape swallows any hex
// digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultFile,
    ::testing::Values(
        DefaultFileCase{"PortugueseFound", 9, 1, "Localizado.cfg",
                        "[Arquivo Base]\r\n"
                        "MSG=[00,Descri\xe7\xe3o 1];[01,Descri\xe7\xe3o 2];[02,R$];[03,Pre\xe7o];"
                        "[04,Obs];[05,De R$ 12,90];[06,at\xe9 31/12];\r\n\r\n" +
                            FoundSlots},
        DefaultFileCase{"EnglishFound", 10, 1, "Found.cfg",
                        "[Arquivo Base]\r\n"
                        "MSG=[00,Description 1];[01,Description 2];[02,$];[03,Price];"
                        "[04,Note];[05,Was $ 12,90];[06,until 31/12];\r\n\r\n" +
                            FoundSlots},
        DefaultFileCase{"SpanishFound", 11, 1, "Ubicado.cfg",
                        "[Arquivo Base]\r\n"
                        "MSG=[00,Descripci\xf3n 1];[01,Descripci\xf3n 2];[02,$];[03,Precio];"
                        "[04,Nota];[05,Antes $ 12,90];[06,hasta 31/12];\r\n\r\n" +
                            FoundSlots},
        DefaultFileCase{"PortugueseNotFound", 9, 0, "Nao_Localizado.cfg",
                        "[Arquivo Base]\r\nMSG=[00,N\xc3O];[01,LOCALIZADO!];\r\n\r\n"
                        "[Texto0]\r\nX=45\r\nY=10\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n\r\n"
                        "[Texto1]\r\nX=3\r\nY=32\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n"},
        DefaultFileCase{"EnglishNotFound", 10, 0, "Not_Found.cfg",
                        "[Arquivo Base]\r\nMSG=[00,NOT];[01,FOUND!];\r\n\r\n"
                        "[Texto0]\r\nX=45\r\nY=10\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n\r\n"
                        "[Texto1]\r\nX=30\r\nY=32\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n"},
        DefaultFileCase{"SpanishNotFound", 11, 0, "No_Ubicado.cfg",
                        "[Arquivo Base]\r\nMSG=[00,NO];[01,UBICADO!];\r\n\r\n"
                        "[Texto0]\r\nX=47\r\nY=10\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n\r\n"
                        "[Texto1]\r\nX=22\r\nY=32\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n"},
        DefaultFileCase{"UnknownLanguageIsPortuguese", 42, 0, "Nao_Localizado.cfg",
                        "[Arquivo Base]\r\nMSG=[00,N\xc3O];[01,LOCALIZADO!];\r\n\r\n"
                        "[Texto0]\r\nX=45\r\nY=10\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n\r\n"
                        "[Texto1]\r\nX=3\r\nY=32\r\nSize=14\r\nStyle=0\r\nFonte=Default\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Restoring merges into the file instead of replacing it. MSG, X and Fonte are overwritten and the
// absent Texto4 is added, while keys without a default (Arquivo, Invertido, Len) and the slot
// after the last default one, Texto7, stay.
TEST(WriteDefaultScreen, RestoreOverAnExistingFileKeepsItsBackgroundAndOtherSlots) {
    ScreenFolder folder;
    folder.write("Localizado.cfg", "[Arquivo Base]\r\nArquivo=C:\\Telas\\fundo.bmp\r\n"
                                   "MSG=[00,velho];\r\nInvertido=1\r\n"
                                   "[Texto0]\r\nX=99\r\nFonte=Arial\r\nLen=12\r\n"
                                   "[Texto7]\r\nX=7\r\nY=8\r\n");
    screens::WriteDefaultScreen(folder.path(), screens::FoundScreen, SettingsOf(9));
    const ProfileFile file(folder.telas("Localizado.cfg"));
    // The fallbacks, "-" and 0, differ from the expected values throughout, so a lost key cannot
    // pass as a kept one.
    EXPECT_EQ(file.readString("Arquivo Base", "Arquivo", "-"), "C:\\Telas\\fundo.bmp");
    EXPECT_EQ(file.readInteger("Arquivo Base", "Invertido", 0), 1);
    EXPECT_EQ(file.readString("Arquivo Base", "MSG", "-"), screens::DefaultFoundText(9));
    EXPECT_EQ(file.readInteger("Texto0", "X", 0), 2);
    EXPECT_EQ(file.readString("Texto0", "Fonte", "-"), "Default");
    EXPECT_EQ(file.readInteger("Texto0", "Len", 0), 12);
    EXPECT_EQ(file.readInteger("Texto4", "Y", 0), 50);
    EXPECT_EQ(file.readInteger("Texto7", "X", 0), 7);
    EXPECT_EQ(file.readInteger("Texto7", "Y", 0), 8);
}

TEST(WriteDefaultScreen, FailsLoudlyWhenTheFolderCannotBeMade) {
    ScreenFolder folder;
    // The inner folder writes one level above Telas, which puts a plain file exactly where the
    // directory has to go.
    folder.folder.write("Telas", "a file where the folder should be");
    EXPECT_THROW(screens::WriteDefaultScreen(folder.path(), 0, SettingsOf(9)), ScreenError);
    EXPECT_THROW(screens::WriteDefaultScreen(folder.path(), 1, SettingsOf(9)), ScreenError);
    // The failed calls must not have removed or replaced the file that was in the way.
    EXPECT_EQ(folder.folder.read("Telas"), "a file where the folder should be");
}

// The answer screens of a Portuguese installation, with a layout of their own.
class SwitchAnswerScreens : public ::testing::Test {
protected:
    // Each file gets a MSG to be replaced and at least one setting to be kept (Arquivo and X=9, or
    // Invertido=1), so a test can tell a renamed file from one written anew.
    void SetUp() override {
        folder.write("Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,x];\r\nArquivo=fundo.bmp\r\n"
                                       "[Texto0]\r\nX=9\r\n");
        folder.write("Nao_Localizado.cfg", "[Arquivo Base]\r\nMSG=[00,y];\r\nInvertido=1\r\n");
    }
    // An absent file or key reads as "<missing>", which none of the expected values equals.
    std::string Read(const std::string& name, const char* section, const char* key) const {
        return ReadProfileString(folder.telas(name), section, key, "<missing>");
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(folder.telas(name));
    }

    ScreenFolder folder;
    // Starts with the Portuguese file names. SwitchAnswerScreens changes this object in place, and
    // gtest builds a new fixture for each test, so no change carries over.
    Settings settings = SettingsOf(9);
};

TEST_F(SwitchAnswerScreens, RenamesBothFilesAndKeepsTheirLayout) {
    // The qualification is required: inside the test the plain name means the fixture class, not
    // the function.
    screens::SwitchAnswerScreens(folder.path(), settings, 11);
    EXPECT_FALSE(Exists("Localizado.cfg"));
    EXPECT_FALSE(Exists("Nao_Localizado.cfg"));
    EXPECT_EQ(Read("Ubicado.cfg", "Arquivo Base", "MSG"), screens::DefaultFoundText(11));
    EXPECT_EQ(Read("No_Ubicado.cfg", "Arquivo Base", "MSG"), "[00,NO];[01,UBICADO!];");
    EXPECT_EQ(Read("Ubicado.cfg", "Arquivo Base", "Arquivo"), "fundo.bmp");
    EXPECT_EQ(Read("Ubicado.cfg", "Texto0", "X"), "9");
    EXPECT_EQ(Read("No_Ubicado.cfg", "Arquivo Base", "Invertido"), "1");
    EXPECT_EQ(settings.FoundScreenFile, "Ubicado.cfg");
    EXPECT_EQ(settings.NotFoundScreenFile, "No_Ubicado.cfg");
}

// An existing Found.cfg is neither overwritten nor merged, and the settings point to it. The old
// Localizado.cfg then stays under its name, though its MSG still changes to English. The not-found
// screen is handled on its own and renamed as usual.
TEST_F(SwitchAnswerScreens, FileOfTheNewLanguageAlreadyThereWins) {
    const std::string older = "[Arquivo Base]\r\nMSG=[00,older];\r\n";
    folder.write("Found.cfg", older);
    screens::SwitchAnswerScreens(folder.path(), settings, 10);
    EXPECT_EQ(folder.read("Found.cfg"), older);
    EXPECT_EQ(Read("Localizado.cfg", "Arquivo Base", "MSG"), screens::DefaultFoundText(10));
    EXPECT_FALSE(Exists("Nao_Localizado.cfg"));
    EXPECT_EQ(Read("Not_Found.cfg", "Arquivo Base", "MSG"), "[00,NOT];[01,FOUND!];");
    EXPECT_EQ(settings.FoundScreenFile, "Found.cfg");
}

// The new file holds just the MSG line, without the Texto sections that WriteDefaultScreen would
// add.
TEST_F(SwitchAnswerScreens, MissingNotFoundScreenIsCreatedWithItsTextOnly) {
    std::filesystem::remove(folder.telas("Nao_Localizado.cfg"));
    screens::SwitchAnswerScreens(folder.path(), settings, 10);
    EXPECT_EQ(folder.read("Not_Found.cfg"), "[Arquivo Base]\r\nMSG=[00,NOT];[01,FOUND!];\r\n");
}

// The found screen decides whether anything happens: without it the not-found file keeps its name
// and bytes, and the settings keep both old names. A missing not-found screen, as in the test
// above, does not stop the switch.
TEST_F(SwitchAnswerScreens, MissingFoundScreenChangesNothing) {
    std::filesystem::remove(folder.telas("Localizado.cfg"));
    const std::string before = folder.read("Nao_Localizado.cfg");
    screens::SwitchAnswerScreens(folder.path(), settings, 11);
    EXPECT_EQ(folder.read("Nao_Localizado.cfg"), before);
    EXPECT_FALSE(Exists("No_Ubicado.cfg"));
    EXPECT_EQ(settings.FoundScreenFile, "Localizado.cfg");
    EXPECT_EQ(settings.NotFoundScreenFile, "Nao_Localizado.cfg");
}

} // namespace
