#pragma once

#include "platform/ProfileFile.h"
#include "settings/Settings.h"

#include <string>

struct StructBase;

// The default answer screens: screen 0 (not found) and screen 1 (found), in the three
// languages. folder is the program's folder (a local path ending with "/"); the files live
// in folder + "Telas/". Texts are written as Windows-1252 bytes.
namespace screens {

inline constexpr int NotFoundScreen = 0;
inline constexpr int FoundScreen = 1;

// Writes the default entries of screen which (0 or 1) into its file, key by key: each key
// written replaces its old value and every other entry of an existing file stays (its
// background, inversion and other slots). The not-found screen creates the folder first.
// Throws ScreenError when the folder or the file cannot be written.
void WriteDefaultScreen(const std::string& folder, int which, int languageCode,
                        const std::string& notFoundFile, const std::string& foundFile);
// The same with the language and file names of settings.
void WriteDefaultScreen(const std::string& folder, int which, const Settings& settings);

// Moves both answer screens to the language newCode: rewrites their MSG and renames them
// to the new language's names (a rename whose target exists, or whose file is missing, is
// skipped), then sets settings.FoundScreenFile and NotFoundScreenFile to those names. Does
// nothing when the found-screen file is missing. Throws ScreenError when a file cannot be
// written. The loaded screen set keeps its old paths.
void SwitchAnswerScreens(const std::string& folder, Settings& settings, int newCode);

// The rows of a promotion's regular price and last day (5 and 6) of a found screen whose
// file has no section of its own for them (a file written before they existed) take their
// places of the default found screen, on the note's line, instead of the running defaults,
// which would put them over the price. Rows whose sections exist are left as read.
void PlaceMissingPromotionRows(const ProfileFile& file, ::StructBase& base);

// The MSG texts of a language code (found, not found), Windows-1252 bytes.
std::string DefaultFoundText(int languageCode);
std::string DefaultNotFoundText(int languageCode);

} // namespace screens
