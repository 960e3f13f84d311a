/*
 * Checks how the message texts reach memory: a load makes sure the three language files exist,
 * then reads the one for the given code into MessageTables. A readable file wins over the built-in
 * text, and an entry it lacks keeps what the tables held before, except for some texts that are
 * then taken from the built-in language. Because the fixture keeps one set of tables per test, the
 * order of loads within a test matters. Expected bytes are Windows-1252 with CR LF line ends.
 */
#include "language/LanguageFiles.h"
#include "language/BuiltInLanguages.h"
#include "platform/ProfileFile.h"
#include "settings/SettingsKeys.h"
#include "support/FreePort.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>

namespace {

std::string expectedFile(const std::string& name) {
    // Binary mode keeps CR LF as two bytes on Windows too. The name is appended directly, so
    // LANGUAGE_TEST_DATA has to end with a separator. A missing file is reported and gives an
    // empty string, so a comparison with real content fails as well.
    std::ifstream in(std::string(LANGUAGE_TEST_DATA) + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing test data " << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A program folder whose "Language" folder exists, as start-up leaves it.
class LanguageFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(language::CreateLanguageFolder(folder.path())); }

    // Takes text, not a number, so that a test can store something like "abc". The whole file is
    // replaced.
    void storeLanguage(const std::string& value) const {
        folder.write("Configuracao.ini",
                     "[Programa]\r\nLinguagem=" + value + "\r\nPorta=" + FreePortText() + "\r\n");
    }
    // The stored code as start-up reads it (0 when missing), then its language.
    int load() {
        const int code = ReadProfileInteger(folder.path() + settings::FileName,
                                            settings::keys::Linguagem.section,
                                            settings::keys::Linguagem.name, 0);
        // The code is passed on unmapped: 0 and 12 go through as they are, and LoadLanguage picks
        // Portuguese for them. The problem text it returns is dropped here; the hostile-file test
        // checks it.
        language::LoadLanguage(folder.path(), code, tables);
        return code;
    }

    TempFolder folder;
    // Shared by every load() in a test, so a second load starts from the texts of the first.
    MessageTables tables;
};

struct FileCase {
    const char* name;
    int code;
    const char* file;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class BuiltInFile : public LanguageFolder, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BuiltInFile, OneLoadIntoAnEmptyFolderWritesItByteForByte) {
    // No settings file exists, so the code is 0; this one load still writes the English and
    // Spanish files, not just the Portuguese one it reads.
    load();
    const std::string bytes = folder.read(std::string("Language/") + GetParam().file);
    EXPECT_EQ(bytes, expectedFile(GetParam().file));
    // The same text that WriteLanguageFile gives, and no UTF-8 anywhere in it.
    EXPECT_EQ(bytes, language::BuiltInLanguageText(GetParam().code));
    // An accented letter such as ã is the single byte E3 in Windows-1252 but C3 A3 in UTF-8, so a
    // C3 byte would show text saved in the wrong encoding.
    EXPECT_EQ(bytes.find("\xc3"), std::string::npos);
}

// Unlike LoadLanguage, which leaves a readable file alone, this call overwrites the edited text.
TEST_P(BuiltInFile, WriteLanguageFileReplacesAnEditedFile) {
    folder.write(std::string("Language/") + GetParam().file, "[Object.Text]\r\n0=edited\r\n");
    ASSERT_TRUE(language::WriteLanguageFile(folder.path(), GetParam().code));
    EXPECT_EQ(folder.read(std::string("Language/") + GetParam().file),
              expectedFile(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Languages, BuiltInFile,
                         ::testing::Values(FileCase{"Portuguese", 9, "Portugues.ini"},
                                           FileCase{"English", 10, "English.ini"},
                                           FileCase{"Spanish", 11, "Espanol.ini"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Small differences that must survive an edit of the texts: the lower-case sbedit in English, the
// blank before the value of lbDeletePlano, the blank after Configuration, and no fmConfiguracao
// key in Spanish.
TEST_F(LanguageFolder, BuiltInFilesSpellKeysAndKeepBlanksAsEachLanguageWritesThem) {
    const std::string pt = language::BuiltInLanguageText(9);
    const std::string en = language::BuiltInLanguageText(10);
    const std::string es = language::BuiltInLanguageText(11);
    EXPECT_NE(en.find("\r\nsbedit=Edit\r\n"), std::string::npos);
    EXPECT_NE(es.find("\r\nEdPorta=Puerta de comunicaci\xf3n con los terminales.\r\n"),
              std::string::npos);
    EXPECT_NE(es.find("\r\nEdMoeda=S\xedmbolo de moneda.\r\n"), std::string::npos);
    EXPECT_NE(pt.find("\r\nlbDeletePlano= Remover plano de fundo\r\n"), std::string::npos);
    EXPECT_NE(en.find("\r\nfmConfiguracao=Configuration \r\n"), std::string::npos);
    EXPECT_EQ(es.find("\r\nfmConfiguracao="), std::string::npos);
    EXPECT_NE(pt.find("\r\n0=N\xe3o existe arquivo de configura\xe7\xe3o.#13#10Deseja criar?\r\n"),
              std::string::npos);
    // Sections follow each other with one empty line, and the file ends with one CR LF.
    EXPECT_NE(pt.find("Sair;\r\n\r\n[fmPrincipal.Text]\r\n"), std::string::npos);
    EXPECT_NE(es.find("\r\n18=Reiniciar la aplicaci\xf3n\r\n19="), std::string::npos);
    EXPECT_TRUE(es.ends_with("\r\n26=hasta %s\r\n"));
    EXPECT_FALSE(es.ends_with("\r\n\r\n"));
}

struct CodeCase {
    const char* name;
    const char* stored; // nullptr: no Configuracao.ini
    int code;
    const char* objectText6;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredCode : public LanguageFolder, public ::testing::WithParamInterface<CodeCase> {};

// ObjectText[6] differs in the three languages, so this one entry tells which file was read.
TEST_P(StoredCode, SelectsTheFileAndIsReturned) {
    if (GetParam().stored != nullptr) {
        storeLanguage(GetParam().stored);
    }
    EXPECT_EQ(load(), GetParam().code);
    EXPECT_EQ(tables.ObjectText[6], GetParam().objectText6);
}

// The returned code and the language are separate: 12 is returned as 12 and "abc" as 0, yet both
// show the Portuguese text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredCode,
    ::testing::Values(CodeCase{"NoConfigurationIsZeroAndPortuguese", nullptr, 0,
                               "Configure o Sistema!"},
                      CodeCase{"NotANumberIsZero", "abc", 0, "Configure o Sistema!"},
                      CodeCase{"Portuguese", "9", 9, "Configure o Sistema!"},
                      CodeCase{"English", "10", 10, "Unconfigured system"},
                      CodeCase{"Spanish", "11", 11, "Configure el sistema!"},
                      CodeCase{"TwelveIsPortuguese", "12", 12, "Configure o Sistema!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageFolder, FillsEveryTableFromTheFileInForce) {
    storeLanguage("11");
    load();
    EXPECT_EQ(tables.ObjectText[0], "Cerrado");
    EXPECT_EQ(tables.ObjectText[7], "Campo seleccionado %d");
    EXPECT_EQ(tables.MessageBoxCaption[1], "Erro Socket");
    EXPECT_EQ(tables.MessageBoxCaption[4], "Salir");
    // The marker #13#10 in the file has become CR LF. The literal is split after \xbf because D
    // and e are hex digits and would be taken into the escape.
    EXPECT_EQ(tables.MessageBoxText[0], "No hay archivo de configuraci\xf3n.\r\n\xbf"
                                        "Desea crear?");
    EXPECT_EQ(tables.MessageBoxText[8], "Todos los campos deben estar llenos!");
    EXPECT_EQ(tables.MessageBoxText[17], "B\xfasqueda externa\r\nOff Line");
    EXPECT_EQ(tables.MessageBoxText[18], "Reiniciar la aplicaci\xf3n");

    // The second load runs on the same tables, so these checks also show that English replaces the
    // Spanish texts.
    storeLanguage("10");
    load();
    // Read without the blank that the file writes before the value.
    EXPECT_EQ(tables.MessageBoxText[8], "All fields must be filled in!");
    EXPECT_EQ(tables.MessageBoxText[9], "MAC Address does not contain 12 digits.");
}

TEST_F(LanguageFolder, AnEditedFileIsLeftAsItIsAndItsTextsAreInForce) {
    // Entry 2 has two markers and only the first becomes CR LF; entry 16 is empty, which counts as
    // missing; entry 7 loses the blanks on both sides.
    const std::string edited = "[MessageBox.Text]\r\n"
                               "2=Quit#13#10now?#13#10Really\r\n"
                               "16=\r\n"
                               "[Object.Text]\r\n"
                               "6=Set me up\r\n"
                               "7=  padded  \r\n";
    folder.write("Language/English.ini", edited);
    storeLanguage("9");
    load(); // Portuguese first: the edited file must not fall back to it later
    storeLanguage("10");
    load();

    EXPECT_EQ(folder.read("Language/English.ini"), edited);
    EXPECT_EQ(folder.read("Language/Portugues.ini"), expectedFile("Portugues.ini"));
    EXPECT_EQ(folder.read("Language/Espanol.ini"), expectedFile("Espanol.ini"));
    EXPECT_EQ(tables.MessageBoxText[2], "Quit\r\nnow?#13#10Really");
    EXPECT_EQ(tables.ObjectText[6], "Set me up");
    EXPECT_EQ(tables.ObjectText[7], "padded");
    // Keys the edited file lacks, or leaves empty, keep the previous language's text.
    EXPECT_EQ(tables.MessageBoxText[16], "Broadcast enviado com sucesso!");
    EXPECT_EQ(tables.ObjectText[0], "Fechado");
    EXPECT_EQ(tables.MessageBoxCaption[0], "Aviso");
}

TEST_F(LanguageFolder, AKeyMissingOnTheFirstLoadLeavesTheEntryEmpty) {
    // With no settings file, code 0 reads this file, and there is no earlier load to supply text
    // for the keys it lacks.
    folder.write("Language/Portugues.ini", "[MessageBox.Text]\r\n0=Only this\r\n");
    load();
    EXPECT_EQ(tables.MessageBoxText[0], "Only this");
    EXPECT_EQ(tables.MessageBoxText[16], "");
    EXPECT_EQ(tables.ObjectText[0], "");
}

TEST_F(LanguageFolder, AFileWrittenBeforeTheAddedTextsGetsThemFromItsLanguage) {
    storeLanguage("10");
    folder.write("Language/English.ini", "[MessageBox.Text]\r\n0=Only this\r\n20=Mine %s %d\r\n");
    load();
    EXPECT_EQ(tables.MessageBoxText[16], "") << "the original texts keep the file's rule";
    EXPECT_EQ(tables.MessageBoxText[20], "Mine %s %d") << "the file's own text wins";
    // The file has no line for this entry, yet it is not left empty like 16: it comes from the
    // built-in English text.
    EXPECT_EQ(tables.MessageBoxText[message::NoImageEditor],
              language::BuiltInMessageTables(10).MessageBoxText[message::NoImageEditor]);
    // rfind with position 0 tests for a prefix. It also rules out the case where both sides above
    // are empty and therefore equal.
    EXPECT_EQ(tables.MessageBoxText[message::NoImageEditor].rfind("The picture was created", 0),
              0u);
}

TEST(LanguageFilesWithoutFolder, NothingIsWrittenAndTheTablesKeepTheirTexts) {
    TempFolder folder; // no "Language" folder
    MessageTables tables;
    tables.ObjectText[6] = "kept";
    // Neither call creates the folder: the write reports false, and the load finds no file to
    // read, so the tables stay as they were.
    EXPECT_FALSE(language::WriteLanguageFile(folder.path(), 10));
    language::LoadLanguage(folder.path(), 0, tables);
    EXPECT_EQ(tables.ObjectText[6], "kept");
    EXPECT_FALSE(std::filesystem::exists(folder.file("Language")));
}

TEST(LanguageFileName, EveryOtherCodeIsPortuguese) {
    EXPECT_EQ(language::LanguageFileName(9), "Language/Portugues.ini");
    EXPECT_EQ(language::LanguageFileName(10), "Language/English.ini");
    EXPECT_EQ(language::LanguageFileName(11), "Language/Espanol.ini");
    EXPECT_EQ(language::LanguageFileName(0), "Language/Portugues.ini");
    EXPECT_EQ(language::LanguageFileName(12), "Language/Portugues.ini");
}

struct HostileLanguageCase {
    Hostile kind;
    const char* problem; // after "<path>: "; "" when the file was read
    const char* text;    // ObjectText[6] afterwards; nullptr: the built-in text
};

void PrintTo(const HostileLanguageCase& c, std::ostream* os) {
    *os << HostileName(c.kind);
}

class HostileLanguageFile : public ::testing::TestWithParam<HostileLanguageCase> {};

// A language file that cannot be read ends the load at once and leaves the tables with
// their texts; the load names the file and the reason. A file that the load can replace
// (a link that leads nowhere) is written anew with the built-in text.
TEST_P(HostileLanguageFile, KeepsTheTextsAndNamesTheFile) {
    const HostileLanguageCase& c = GetParam();
    TempFolder folder;
    ASSERT_TRUE(language::CreateLanguageFolder(folder.path()));
    const std::string name = language::LanguageFileName(language::English);
    MakeHostile(folder, name, c.kind, "[Object.Text]\r\n6=Mine\r\n7=Cut here");
    MessageTables tables;
    tables.ObjectText[6] = "kept";
    // Opening a FIFO that has no writer can block and /dev/zero never ends, so a load that tried
    // to read them would hang the run without a time limit.
    const std::string problem = WithinTimeLimit(
        [&] { return language::LoadLanguage(folder.path(), language::English, tables); });
    EXPECT_EQ(problem, *c.problem == '\0' ? "" : folder.file(name) + ": " + c.problem);
    if (c.text) {
        EXPECT_EQ(tables.ObjectText[6], c.text);
    } else {
        // The rewritten file holds the complete built-in text, and the same load must have gone on
        // to fill the tables from it.
        EXPECT_EQ(folder.read(name), language::BuiltInLanguageText(language::English));
        EXPECT_NE(tables.ObjectText[6], "kept");
    }
}

// Garbage can be read, so there is no problem text, but it supplies no entry 6 and "kept" stays.
// The limit in the Sparse4GB row is 4 * 1024 * 1024 = 4194304 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileLanguageFile,
    ::testing::Values(
        HostileLanguageCase{Hostile::Fifo, "is a FIFO, not a regular file", "kept"},
        HostileLanguageCase{Hostile::DevZero, "is a character device, not a regular file", "kept"},
        HostileLanguageCase{Hostile::SymlinkLoop, "", nullptr},
        HostileLanguageCase{Hostile::Folder, "is a folder, not a regular file", "kept"},
        HostileLanguageCase{Hostile::Sparse4GB, "larger than the limit of 4194304 bytes", "kept"},
        HostileLanguageCase{Hostile::Garbage, "", "kept"},
        HostileLanguageCase{Hostile::MegabyteLine, "", "Mine"},
        HostileLanguageCase{Hostile::Truncated, "", "Mine"}),
    [](const auto& info) { return std::string(HostileName(info.param.kind)); });

} // namespace
