#include "platform/ProgramFolder.h"

#include <filesystem>
#include <sys/stat.h>

namespace platform {

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "./";
    }
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string ChosenFolder(const std::string& dir) {
    const std::filesystem::path path = std::filesystem::absolute(dir).lexically_normal();
    std::filesystem::create_directories(path);
    if (!std::filesystem::is_directory(path)) {
        throw std::filesystem::filesystem_error("not a folder", path,
                                                std::make_error_code(std::errc::not_a_directory));
    }
    std::string folder = path.string();
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace platform
