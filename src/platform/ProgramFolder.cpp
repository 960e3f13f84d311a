/*
 * Works out the folder a program keeps its files in, as a string ending in "/" to which a file
 * name can be appended directly. ProgramFolder gathers the candidates and ChooseFolder tests them
 * against the file system in order of preference. ChosenFolder is the one function here that
 * creates folders.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string WithSlash(std::string folder) {
    // The empty test comes first because back() on an empty string is undefined; an empty folder
    // becomes "/".
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Matches prefixes only at position 0. The slashes keep "/binaries/" from matching "/bin/", so
// folder must itself end in "/".
bool IsSystemProgramFolder(const std::string& folder) {
    for (const char* system : {"/usr/", "/bin/", "/sbin/"}) {
        if (folder.rfind(system, 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    return WithSlash(exe.parent_path().string());
}

std::string ChooseFolder(const std::string& executableFolder, const std::string& serviceFolder,
                         const std::string& userFolder) {
    if (!IsSystemProgramFolder(executableFolder) &&
        ::access(executableFolder.c_str(), W_OK | X_OK) == 0) {
        return executableFolder;
    }
    struct stat info {};
    // access alone would also accept an executable plain file, hence S_ISDIR.
    if (!serviceFolder.empty() && ::stat(serviceFolder.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode) && ::access(serviceFolder.c_str(), R_OK | X_OK) == 0) {
        return WithSlash(serviceFolder);
    }
    return WithSlash(userFolder);
}

std::string UserDataFolder(const std::string& appName) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return WithSlash(
        QDir::cleanPath(data + QLatin1Char('/') + QString::fromStdString(appName)).toStdString());
}

std::string ProgramFolder() {
    return ChooseFolder(ExecutableFolder(), "/var/lib/plinvard/", UserDataFolder("plinvard"));
}

std::string AbsoluteFolder(const std::string& dir) {
    // Normalising works on the text alone: "/srv/a/../b" becomes "/srv/b" even where a is a
    // symbolic link.
    return WithSlash(std::filesystem::absolute(dir).lexically_normal().string());
}

std::string ChosenFolder(const std::string& dir) {
    const std::filesystem::path path = std::filesystem::absolute(dir).lexically_normal();
    std::filesystem::create_directories(path);
    if (!std::filesystem::is_directory(path)) {
        throw std::filesystem::filesystem_error("not a folder", path,
                                                std::make_error_code(std::errc::not_a_directory));
    }
    return WithSlash(path.string());
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // Links are followed, so a dangling one counts as absent, while a FIFO or device counts as
    // present.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

unsigned NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The value is octal: "Umask:" followed by 0022 gives 0666 & ~0022 = 0644.
            return 0666u & ~static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    // Without /proc: the umask is read by setting it, and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

} // namespace platform
