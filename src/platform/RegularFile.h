#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/stat.h>

// Every file the programs read by name (the product table, settings, screen and language
// files, background pictures) is opened here. Only a regular file is read: a FIFO would
// wait for ever for a writer, and a device such as /dev/zero never ends, so either would
// hold the one thread that serves the terminals. Nor is a file of the kernel's own file
// systems (/proc, /sys and their kin) read: stat calls /proc/kmsg a regular empty file, yet
// a read of it waits for the kernel's next message.
namespace platform {

// The largest settings, screen or language file that is read: real ones hold a few
// kilobytes, so a larger one is a mistake, and reading it whole would cost its size.
inline constexpr std::size_t MaxProfileFileBytes = std::size_t{4} << 20;

// A regular file open for reading, or why it is not. The descriptor is closed with the
// object.
class RegularFile {
public:
    enum class Failure {
        None,
        Missing,    // nothing at the path (or a missing folder on the way)
        Folder,     // a folder
        NotRegular, // a FIFO, a device or a socket
        KernelFile, // a file of /proc, /sys or another file system the kernel makes up
        TooLarge,   // past the caller's limit (set by ReadRegularFile)
        System,     // any other error of open, fstat or read (error() tells which)
    };

    // Opens path read-only; a symbolic link to a regular file is followed, a loop is a
    // System failure (ELOOP). The path is looked at first, so a device or a kernel file is
    // never opened (the file system of the opened descriptor is checked again);
    // then the file is opened with O_NONBLOCK (a FIFO that turns up meanwhile cannot
    // block the open) and the opened descriptor decides: anything but a regular file is
    // closed again. O_NONBLOCK is cleared before the descriptor is handed out.
    explicit RegularFile(std::string path);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The opened file's status (valid when ok()).
    const struct stat& info() const { return info_; }
    const std::string& path() const { return path_; }
    Failure failure() const { return failure_; }
    // The errno of a System failure.
    int error() const { return error_; }
    // "<path>: <reason>" for a failure, empty when the file is open.
    std::string problem() const;

    // Marks the file as failed (a read error, or past a limit); the descriptor is closed.
    void fail(Failure failure, int error = 0, std::size_t limit = 0);

private:
    void close();

    std::string path_;
    int fd_ = -1;
    Failure failure_ = Failure::None;
    int error_ = 0;
    mode_t type_ = 0;
    const char* fileSystem_ = nullptr; // of a KernelFile
    std::size_t limit_ = 0;
    struct stat info_ {};
};

// The whole content of the regular file at path, at most maxBytes. On failure the bytes
// are nullopt and file tells why (a file past maxBytes is TooLarge before anything is
// read into memory, and also when it grew while it was read).
struct FileBytes {
    std::optional<std::string> bytes;
    RegularFile::Failure failure = RegularFile::Failure::None;
    std::string problem; // "<path>: <reason>", empty when read
};
FileBytes ReadRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace platform
