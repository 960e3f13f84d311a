/*
 * Reads the numbered texts of a language's INI file into message tables, and puts missing language
 * files on disk from the built-in texts. LoadLanguage first creates the files, then reads the
 * chosen one over the tables it was given, then fills gaps among the later message texts from the
 * built-in tables. Built-in text and files on disk pass through the same readTables, so both get
 * the same line-break treatment.
 */
#include "language/LanguageFiles.h"

#include "language/BuiltInLanguages.h"
#include "language/LanguageValues.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"

#include <filesystem>

namespace language {
namespace {

// Fills entries from the numbered keys "0", "1", ... of section; empty values keep the entry.
template <std::size_t N>
void readTable(const ProfileFile& file, const char* section, std::array<std::string, N>& table,
               bool firstLineBreak) {
    for (std::size_t n = 0; n < N; ++n) {
        // An absent key and an empty value both arrive here as "", so neither can erase a text
        // already in the table.
        std::string value = file.readString(section, std::to_string(n), "");
        if (value.empty()) {
            continue;
        }
        table[n] = firstLineBreak ? ReplaceLineBreaks(std::move(value), true) : std::move(value);
    }
}

void readTables(const ProfileFile& file, MessageTables& tables) {
    readTable(file, "Object.Text", tables.ObjectText, false);
    readTable(file, "MessageBox.Caption", tables.MessageBoxCaption, false);
    readTable(file, "MessageBox.Text", tables.MessageBoxText, true);
}

} // namespace

MessageTables BuiltInMessageTables(int code) {
    MessageTables tables;
    readTables(ProfileFile::fromBytes(BuiltInLanguageText(code)), tables);
    return tables;
}

std::string LanguageName(int code) {
    switch (code) {
    case English:
        return "English";
    case Spanish:
        return "Espa\xf1ol";
    default:
        return "Portugu\xeas";
    }
}

std::string LanguageFileName(int code) {
    switch (code) {
    case English:
        return std::string(FolderName) + "/English.ini";
    case Spanish:
        return std::string(FolderName) + "/Espanol.ini";
    default:
        return std::string(FolderName) + "/Portugues.ini";
    }
}

std::string LanguageFilePath(const std::string& folder, int code) {
    return folder + LanguageFileName(code);
}

bool CreateLanguageFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path path(folder + FolderName);
    // The return value is not used, because it is false when the folder already exists; the check
    // below decides instead.
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool WriteLanguageFile(const std::string& folder, int code) {
    return WriteFileAtomically(LanguageFilePath(folder, code), BuiltInLanguageText(code));
}

std::string LoadLanguage(const std::string& folder, int code, MessageTables& tables) {
    // The loop's own code hides the parameter, which is back in force after the loop and selects
    // the file to read.
    for (const int code : {Portuguese, English, Spanish}) {
        if (!platform::FileExists(LanguageFilePath(folder, code))) {
            WriteLanguageFile(folder, code);
        }
    }
    const ProfileFile file(LanguageFilePath(folder, code));
    readTables(file, tables);
    const MessageTables builtIn = BuiltInMessageTables(code);
    // Entries 0 to 18 get no such fill, so they stay empty if no load has given them a text.
    for (std::size_t n = message::FirstAddedText; n < tables.MessageBoxText.size(); ++n) {
        if (tables.MessageBoxText[n].empty()) {
            tables.MessageBoxText[n] = builtIn.MessageBoxText[n];
        }
    }
    return file.problem();
}

} // namespace language
