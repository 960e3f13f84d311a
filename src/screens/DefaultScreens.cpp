#include "screens/DefaultScreens.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFile.h"
#include "settings/SettingsFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace screens {
namespace {

enum class Language { Portuguese, English, Spanish };

Language LanguageOf(int code) {
    switch (code) {
    case 10:
        return Language::English;
    case 11:
        return Language::Spanish;
    default:
        return Language::Portuguese;
    }
}

// One text slot of a default screen; a Fonte followed by a line break leaves an empty
// line after it in the file.
struct DefaultSlot {
    int x, y, size, style;
    bool breakAfterFonte;
};

constexpr DefaultSlot FoundSlots[] = {
    {2, 1, 10, 0, true},    // first description line
    {2, 17, 10, 0, true},   // second description line
    {14, 31, 12, 1, true},  // currency symbol
    {48, 31, 12, 1, false}, // price
    {1, 50, 8, 0, false},   // note
};

// The not-found texts differ in length, so their X is centred per language.
DefaultSlot NotFoundSlot(int n, Language language) {
    if (n == 0) {
        return {language == Language::Spanish ? 47 : 45, 10, 14, 0, true};
    }
    const int x = language == Language::English ? 30 : language == Language::Spanish ? 22 : 3;
    return {x, 32, 14, 0, false};
}

void WriteSlot(ProfileFile& file, int n, const DefaultSlot& slot) {
    char section[16];
    std::snprintf(section, sizeof section, cfg::SlotSectionFormat, n);
    file.writeString(section, cfg::X, std::to_string(slot.x));
    file.writeString(section, cfg::Y, std::to_string(slot.y));
    file.writeString(section, cfg::Size, std::to_string(slot.size));
    file.writeString(section, cfg::Style, std::to_string(slot.style));
    file.writeString(section, cfg::Fonte,
                     std::string(cfg::DefaultFonte) + (slot.breakAfterFonte ? "\r\n" : ""));
}

void Save(const ProfileFile& file) {
    if (!file.save()) {
        throw ScreenError("cannot write " + file.path());
    }
}

void CreateFolder(const std::string& screenFolder) {
    std::error_code error;
    std::filesystem::create_directories(screenFolder, error);
    if (error || !std::filesystem::is_directory(screenFolder)) {
        throw ScreenError("cannot create the folder " + screenFolder);
    }
}

} // namespace

std::string DefaultFoundText(int languageCode) {
    switch (LanguageOf(languageCode)) {
    case Language::English:
        return "[00,Description 1];[01,Description 2];[02,$];[03,Price];[04,Note];";
    case Language::Spanish:
        return "[00,Descripci\xf3n 1];[01,Descripci\xf3n 2];[02,$];[03,Precio];[04,Nota];";
    case Language::Portuguese:
        break;
    }
    return "[00,Descri\xe7\xe3o 1];[01,Descri\xe7\xe3o 2];[02,R$];[03,Pre\xe7o];[04,Obs];";
}

std::string DefaultNotFoundText(int languageCode) {
    switch (LanguageOf(languageCode)) {
    case Language::English:
        return "[00,NOT];[01,FOUND!];";
    case Language::Spanish:
        return "[00,NO];[01,UBICADO!];";
    case Language::Portuguese:
        break;
    }
    return "[00,N\xc3O];[01,LOCALIZADO!];";
}

void WriteDefaultScreen(const std::string& folder, int which, int languageCode,
                        const std::string& notFoundFile, const std::string& foundFile) {
    const std::string screenFolder = folder + cfg::FolderName;
    const Language language = LanguageOf(languageCode);
    const bool found = which == FoundScreen;
    if (!found) {
        CreateFolder(screenFolder);
    }
    // Every entry goes into the file as it is, so the keys written replace their values
    // and the rest of an existing file stays.
    ProfileFile file(screenFolder + (found ? foundFile : notFoundFile));
    const std::string text =
        found ? DefaultFoundText(languageCode) : DefaultNotFoundText(languageCode);
    file.writeString(cfg::BaseSection, cfg::MSG, text + "\r\n");
    if (found) {
        for (int n = 0; n < static_cast<int>(std::size(FoundSlots)); ++n) {
            WriteSlot(file, n, FoundSlots[n]);
        }
    } else {
        WriteSlot(file, 0, NotFoundSlot(0, language));
        WriteSlot(file, 1, NotFoundSlot(1, language));
    }
    Save(file);
}

void WriteDefaultScreen(const std::string& folder, int which, const Settings& settings) {
    WriteDefaultScreen(folder, which, settings.Linguagem, settings.NotFoundScreenFile,
                       settings.FoundScreenFile);
}

void SwitchAnswerScreens(const std::string& folder, Settings& settings, int newCode) {
    const std::string screenFolder = folder + cfg::FolderName;
    const std::string oldFound = screenFolder + settings.FoundScreenFile;
    const std::string oldNotFound = screenFolder + settings.NotFoundScreenFile;
    if (!platform::FileExists(oldFound)) {
        return;
    }
    if (!WriteProfileString(oldFound, cfg::BaseSection, cfg::MSG, DefaultFoundText(newCode))) {
        throw ScreenError("cannot write " + oldFound);
    }
    if (!WriteProfileString(oldNotFound, cfg::BaseSection, cfg::MSG,
                            DefaultNotFoundText(newCode))) {
        throw ScreenError("cannot write " + oldNotFound);
    }
    const auto [newFound, newNotFound] = settings::AnswerScreenFiles(newCode);
    // A file of the new language that is already there wins: the rename is skipped and
    // the older file becomes the answer screen.
    const auto renameUnlessTaken = [](const std::string& from, const std::string& to) {
        if (!std::filesystem::exists(to)) {
            std::error_code ignored;
            std::filesystem::rename(from, to, ignored);
        }
    };
    renameUnlessTaken(oldFound, screenFolder + newFound);
    renameUnlessTaken(oldNotFound, screenFolder + newNotFound);
    settings.FoundScreenFile = newFound;
    settings.NotFoundScreenFile = newNotFound;
}

} // namespace screens
