#pragma once

#include <string>

namespace platform {

// The folder of the running executable, ending with "/". Every file of the program
// (settings, screens, languages) lives there.
std::string ProgramFolder();

bool FileExists(const std::string& path);

} // namespace platform
