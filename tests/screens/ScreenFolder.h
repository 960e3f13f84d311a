#pragma once

#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "support/TempFolder.h"

#include <string>
#include <tuple>

// A program folder for screen tests: files go into its Telas folder.
struct ScreenFolder {
    TempFolder folder;

    const std::string& path() const { return folder.path(); }
    std::string telas(const std::string& name) const { return folder.file("Telas/" + name); }
    void write(const std::string& name, const std::string& bytes) const {
        folder.write("Telas/" + name, bytes);
    }
    std::string read(const std::string& name) const { return folder.read("Telas/" + name); }
};

// Settings of a language code with the answer-screen names derived from it.
inline Settings SettingsOf(int languageCode) {
    Settings settings;
    settings.Linguagem = languageCode;
    std::tie(settings.FoundScreenFile, settings.NotFoundScreenFile) =
        settings::AnswerScreenFiles(languageCode);
    return settings;
}
