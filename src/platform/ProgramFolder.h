#pragma once

#include <string>

namespace platform {

// The folder of the running executable, ending with "/". Every file of the program
// (settings, screens, languages) lives there unless a folder is chosen.
std::string ProgramFolder();

// The folder chosen on the command line in place of the executable's: made absolute,
// ending with "/", and created with any missing parents. Throws
// std::filesystem::filesystem_error when it cannot be created.
std::string ChosenFolder(const std::string& dir);

bool FileExists(const std::string& path);

} // namespace platform
