#pragma once

#include <string>

// Starting the system's own programs on a file or a folder (local paths). On Windows these
// are the command lines "Explorer.exe <folder>", "Notepad.exe <file>" and
// "mspaint.exe <file>"; elsewhere the desktop's default application for the folder or file.
// False when nothing could be started.
namespace platform {

bool OpenFolder(const std::string& folder);
bool OpenTextFile(const std::string& path);
bool OpenPicture(const std::string& path);

} // namespace platform
