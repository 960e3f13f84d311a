#include "screens/DefaultScreens.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "screens/ScreenError.h"
#include "screens/ScreenFile.h"
#include "screens/ScreenSet.h"
#include "settings/SettingsFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace screens {
namespace {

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
    {1, 50, 8, 0, true},    // note
    // A promotion's regular price and last day share the note's line, which the note gives
    // up while a promotion holds.
    {1, 50, 8, 0, true},   // regular price
    {74, 50, 8, 0, false}, // last day
};

// What differs between the languages: the texts (Windows-1252 bytes) and the columns of
// the two not-found lines, which centre texts of different lengths.
struct LanguageScreens {
    const char* found;
    const char* notFound;
    DefaultSlot notFoundSlots[2];
};

constexpr LanguageScreens Portuguese = {
    "[00,Descri\xe7\xe3o 1];[01,Descri\xe7\xe3o 2];[02,R$];[03,Pre\xe7o];[04,Obs];[05,De R$ 12,90];"
    "[06,at\xe9 31/12];",
    "[00,N\xc3O];[01,LOCALIZADO!];",
    {{45, 10, 14, 0, true}, {3, 32, 14, 0, false}}};
constexpr LanguageScreens English = {
    "[00,Description 1];[01,Description 2];[02,$];[03,Price];[04,Note];[05,Was $ 12,90];[06,until "
    "31/12];",
    "[00,NOT];[01,FOUND!];",
    {{45, 10, 14, 0, true}, {30, 32, 14, 0, false}}};
constexpr LanguageScreens Spanish = {
    "[00,Descripci\xf3n 1];[01,Descripci\xf3n 2];[02,$];[03,Precio];[04,Nota];[05,Antes $ 12,90];"
    "[06,hasta 31/12];",
    "[00,NO];[01,UBICADO!];",
    {{47, 10, 14, 0, true}, {22, 32, 14, 0, false}}};

// 10 English, 11 Spanish, every other code Portuguese.
const LanguageScreens& ScreensOf(int languageCode) {
    return languageCode == 10 ? English : languageCode == 11 ? Spanish : Portuguese;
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
    return ScreensOf(languageCode).found;
}

std::string DefaultNotFoundText(int languageCode) {
    return ScreensOf(languageCode).notFound;
}

void WriteDefaultScreen(const std::string& folder, int which, int languageCode,
                        const std::string& notFoundFile, const std::string& foundFile) {
    const std::string screenFolder = folder + cfg::FolderName;
    const LanguageScreens& texts = ScreensOf(languageCode);
    const bool found = which == FoundScreen;
    if (!found) {
        CreateFolder(screenFolder);
    }
    // Every entry goes into the file as it is, so the keys written replace their values
    // and the rest of an existing file stays.
    ProfileFile file(screenFolder + (found ? foundFile : notFoundFile));
    file.writeString(cfg::BaseSection, cfg::MSG,
                     std::string(found ? texts.found : texts.notFound) + "\r\n");
    if (found) {
        for (int n = 0; n < static_cast<int>(std::size(FoundSlots)); ++n) {
            WriteSlot(file, n, FoundSlots[n]);
        }
    } else {
        WriteSlot(file, 0, texts.notFoundSlots[0]);
        WriteSlot(file, 1, texts.notFoundSlots[1]);
    }
    Save(file);
}

void PlaceMissingPromotionRows(const ProfileFile& file, ::StructBase& base) {
    for (const int n : {5, 6}) {
        char section[16];
        std::snprintf(section, sizeof section, cfg::SlotSectionFormat, n);
        if (file.sectionExists(section)) {
            continue;
        }
        const DefaultSlot& place = FoundSlots[n];
        StructLinha& row = base.Linhas[static_cast<std::size_t>(n)];
        row.X = place.x;
        row.Y = place.y;
        row.Size = place.size;
        row.Fonte = cfg::DefaultFonte;
        row.Style = StyleFromNumber(place.style);
    }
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
