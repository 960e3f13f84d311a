/*
 * Opens a file only after checking both its path and its opened descriptor, and reads it whole
 * within a limit. The constructor's checks run in order, and the first that refuses records the
 * reason and leaves the descriptor at -1, which is what ok() tests. ReadRegularFile reports its
 * own read errors and the size limit through the same fail(), so problem() words them all.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

const char* typeName(mode_t type) {
    // The mask drops the permission bits, so mode 010644 gives "a FIFO". Folders have no case
    // because the constructor gives them a Failure of their own.
    switch (type & S_IFMT) {
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// The name of a file system whose files the kernel makes up as they are read, or nullptr.
// Their sizes say nothing, and some block a read until something happens in the kernel.
const char* kernelFileSystem(const struct statfs& fs) {
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
        return "proc";
    case SYSFS_MAGIC:
        return "sysfs";
    case DEBUGFS_MAGIC:
        return "debugfs";
    case TRACEFS_MAGIC:
        return "tracefs";
    case SECURITYFS_MAGIC:
        return "securityfs";
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return "cgroup";
    case BPF_FS_MAGIC:
        return "bpf";
    case PSTOREFS_MAGIC:
        return "pstore";
    case EFIVARFS_MAGIC:
        return "efivarfs";
    default:
        return nullptr;
    }
}

} // namespace

RegularFile::RegularFile(std::string path) : path_(std::move(path)) {
    struct stat named {};
    if (path_.empty()) {
        failure_ = Failure::Missing;
        error_ = ENOENT;
        return;
    }
    // A device or FIFO is refused before it is opened: opening some devices does
    // something by itself.
    if (::stat(path_.c_str(), &named) != 0) {
        // ENOTDIR means that a file stands where the path needs a folder, so nothing can exist
        // there. errno is passed by value, which keeps it from being changed by the close inside
        // fail().
        fail(errno == ENOENT || errno == ENOTDIR ? Failure::Missing : Failure::System, errno);
        return;
    }
    if (!S_ISREG(named.st_mode)) {
        // Kept before failing, since problem() turns it into the words for the file's type.
        type_ = named.st_mode;
        fail(S_ISDIR(named.st_mode) ? Failure::Folder : Failure::NotRegular);
        return;
    }
    struct statfs fs {};
    // An error of statfs is passed over here, because fstatfs on the opened descriptor decides
    // later. The name is a string literal, so the stored pointer stays valid across moves.
    if (::statfs(path_.c_str(), &fs) == 0 && (fileSystem_ = kernelFileSystem(fs)) != nullptr) {
        fail(Failure::KernelFile);
        return;
    }
    do {
        // O_NOCTTY keeps a terminal that has taken the path's place from becoming the process's
        // controlling terminal, and O_CLOEXEC keeps the descriptor out of programs started by
        // exec.
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        fail(errno == ENOENT || errno == ENOTDIR ? Failure::Missing : Failure::System, errno);
        return;
    }
    // The path may name another file by now: what counts is the file that was opened.
    if (::fstat(fd_, &info_) != 0) {
        fail(Failure::System, errno);
        return;
    }
    if (!S_ISREG(info_.st_mode)) {
        type_ = info_.st_mode;
        fail(S_ISDIR(info_.st_mode) ? Failure::Folder : Failure::NotRegular);
        return;
    }
    if (::fstatfs(fd_, &fs) != 0) {
        fail(Failure::System, errno);
        return;
    }
    if ((fileSystem_ = kernelFileSystem(fs)) != nullptr) {
        fail(Failure::KernelFile);
        return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail(Failure::System, errno);
    }
}

RegularFile::~RegularFile() {
    close();
}

// Taking the descriptor out of other leaves it with -1, so only one destructor closes it. The
// moved-from object then has ok() false while its failure() is unchanged.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), failure_(other.failure_),
      error_(other.error_), type_(other.type_), fileSystem_(other.fileSystem_),
      limit_(other.limit_), info_(other.info_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this test a self-assignment would close the very descriptor it is meant to keep.
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        failure_ = other.failure_;
        error_ = other.error_;
        type_ = other.type_;
        fileSystem_ = other.fileSystem_;
        limit_ = other.limit_;
        info_ = other.info_;
    }
    return *this;
}

void RegularFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a repeated call harmless, as when the destructor runs after fail() has closed the
        // file; the number may belong to another file by then.
        fd_ = -1;
    }
}

void RegularFile::fail(Failure failure, int error, std::size_t limit) {
    close();
    // The latest reason replaces any earlier one. type_ and fileSystem_ are left alone, so the
    // constructor can set them before the call.
    failure_ = failure;
    error_ = error;
    limit_ = limit;
}

std::string RegularFile::problem() const {
    switch (failure_) {
    case Failure::None:
        return {};
    case Failure::Folder:
        return path_ + ": is a folder, not a regular file";
    case Failure::NotRegular:
        return path_ + ": is " + typeName(type_) + ", not a regular file";
    case Failure::KernelFile:
        return path_ + ": is a file of the kernel's " + fileSystem_ +
               " file system, not a regular file";
    case Failure::TooLarge:
        return path_ + ": larger than the limit of " + std::to_string(limit_) + " bytes";
    case Failure::Missing:
        if (path_.empty()) {
            return "no file named";
        }
        // A missing file that has a name is described by its errno text, like a System failure.
        [[fallthrough]];
    case Failure::System:
        break;
    }
    return path_ + ": " + std::strerror(error_);
}

FileBytes ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    RegularFile file(path);
    FileBytes result;
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (file.ok() && static_cast<std::uintmax_t>(file.info().st_size) > maxBytes) {
        file.fail(RegularFile::Failure::TooLarge, 0, maxBytes);
    }
    if (file.ok()) {
        std::string bytes(static_cast<std::size_t>(file.info().st_size), '\0');
        std::size_t filled = 0;
        // One byte past the limit tells a file that grew past it from one that ends there.
        char extra[1];
        for (;;) {
            // The buffer starts at the size fstat gave, and once it is full the next read goes to
            // extra. For a file of 10 bytes the first read may fill all 10, and the second, into
            // extra, returns 0 and ends the loop.
            char* into = filled < bytes.size() ? bytes.data() + filled : extra;
            const std::size_t room = filled < bytes.size() ? bytes.size() - filled : 1;
            const ssize_t n = ::read(file.fd(), into, room);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                file.fail(RegularFile::Failure::System, errno);
                break;
            }
            if (n == 0) {
                // Cuts off the unfilled tail, left when the file shrank or the buffer was enlarged
                // beyond its end. An empty file gives an empty string, not nullopt.
                bytes.resize(filled);
                result.bytes = std::move(bytes);
                break;
            }
            if (into == extra) {
                // The file grew since it was opened: read on up to the limit.
                if (bytes.size() >= maxBytes) {
                    file.fail(RegularFile::Failure::TooLarge, 0, maxBytes);
                    break;
                }
                // A full buffer of 10 bytes grows to 10 * 2 + 4096 = 4116, or to maxBytes if that
                // is less. Since the size was below maxBytes, at least one byte is added, so index
                // filled is valid for the byte waiting in extra.
                bytes.resize(std::min(maxBytes, bytes.size() * 2 + 4096));
                bytes[filled] = extra[0];
                filled += 1;
                continue;
            }
            filled += static_cast<std::size_t>(n);
        }
    }
    // Copied out because file ends with this function. After a failure result.bytes is still
    // nullopt, as it is set only at the end of the file.
    result.failure = file.failure();
    result.problem = file.problem();
    return result;
}

} // namespace platform
