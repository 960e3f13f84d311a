#pragma once

#include <string>

namespace platform {

// The folder of the running executable, ending with "/".
std::string ExecutableFolder();

// The program folder of a program that keeps its files beside its executable: the
// executable's folder where this user can write it and it is not one of the system's
// program folders (/usr and below, /bin, /sbin: read-only by convention, even to root),
// so that a copied folder keeps working; otherwise serviceFolder when this user can read
// it (empty: none), which gives root's commands the installed service's files; otherwise
// userFolder, the user's data folder. Each ends with "/"; nothing is created.
std::string ChooseFolder(const std::string& executableFolder, const std::string& serviceFolder,
                         const std::string& userFolder);

// The user's data folder of the program appName (QStandardPaths' AppDataLocation without
// an organisation: $XDG_DATA_HOME/appName, by default ~/.local/share/appName), ending "/".
std::string UserDataFolder(const std::string& appName);

// plinvard's folder when none is chosen: ChooseFolder with the service's /var/lib/plinvard.
std::string ProgramFolder();

// The folder chosen on the command line, made absolute and ending with "/" (not created).
std::string AbsoluteFolder(const std::string& dir);

// The folder made ready for use: absolute, ending with "/", and created with any missing
// parents. Throws std::filesystem::filesystem_error when it cannot be created.
std::string ChosenFolder(const std::string& dir);

bool FileExists(const std::string& path);

// A new file's mode under the process's umask: 0666 & ~umask. The umask is read from
// /proc/self/status, so that no other thread sees it changed for a moment.
unsigned NewFileMode();

} // namespace platform
