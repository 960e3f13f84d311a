#include "search/ProductTable.h"

#include "platform/ProgramFolder.h"
#include "search/TableScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace search {
namespace {

// Closes the descriptor on every path.
class InputFile {
public:
    explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~InputFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

std::int64_t wallClockNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

std::string PesquisaTexto(const std::string& path, std::string_view code) {
    return PesquisaTexto(path, code, table::DefaultBufferSize);
}

std::string PesquisaTexto(const std::string& path, std::string_view code, std::size_t bufferSize) {
    if (!platform::FileExists(path)) {
        return std::string(NotConfiguredAnswer);
    }
    if (!table::CodeCanMatch(code)) {
        return {};
    }
    InputFile file(path);
    if (!file.ok()) {
        return {};
    }
    return table::ScanTable(file.fd(), code, bufferSize);
}

ProductTable::ProductTable(Clock now) : now_(now ? std::move(now) : Clock(wallClockNs)) {}

ProductTable::~ProductTable() {
    cancel_ = true;
    adoptBuild(true);
    dropIndex();
}

void ProductTable::useIndex(std::optional<TableIndex> index, int fd) {
    dropIndex();
    index_ = std::move(index);
    indexFd_ = fd;
}

void ProductTable::dropIndex() {
    index_.reset();
    if (indexFd_ >= 0) {
        ::close(indexFd_);
        indexFd_ = -1;
    }
}

std::string ProductTable::PesquisaTexto(const std::string& path, std::string_view code) {
    adoptBuild(false);
    if (path.empty()) {
        return std::string(NotConfiguredAnswer);
    }
    // While the path names the very file that was indexed (same device, inode, size and
    // times), the descriptor kept with the index reads it: one stat per search.
    struct stat info {};
    if (index_ && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        FileVersion::Of(info) == index_->version() && stable(index_->version())) {
        if (!table::CodeCanMatch(code)) {
            return {};
        }
        if (std::optional<std::string> answer = index_->Find(indexFd_, code)) {
            ++indexAnswers_;
            return *answer;
        }
        dropIndex(); // the file no longer holds what was indexed: build it anew
    }
    // The version is taken from the open file, so the index, the version and the bytes
    // read back all belong to the same file even if it is replaced meanwhile.
    InputFile file(path);
    if (!file.ok()) {
        return platform::FileExists(path) ? std::string() : std::string(NotConfiguredAnswer);
    }
    if (::fstat(file.fd(), &info) != 0) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return std::string(NotConfiguredAnswer);
    }
    if (!table::CodeCanMatch(code)) {
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        return table::ScanTable(file.fd(), code, table::DefaultBufferSize);
    }
    const FileVersion version = FileVersion::Of(info);
    if (index_ && !(index_->version() == version)) {
        dropIndex(); // stale: free its memory before the next one is built
    }
    if (building_ && !(*building_ == version)) {
        cancel_ = true;
    }
    if (stable(version) && !index_ && !building_ && !(failed_ && *failed_ == version)) {
        startBuild(file.fd(), version);
    }
    return table::ScanTable(file.fd(), code, table::DefaultBufferSize);
}

void ProductTable::waitForIndex() {
    adoptBuild(true);
}

void ProductTable::adoptBuild(bool wait) {
    if (!building_ || (!wait && !built_.load(std::memory_order_acquire))) {
        return;
    }
    worker_.join();
    std::optional<TableIndex> result;
    int fd = -1;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        result.swap(result_);
        std::swap(fd, resultFd_);
    }
    // An index is kept with the version it was read from; the next search compares it.
    if (result) {
        useIndex(std::move(result), fd);
    } else if (!cancel_) {
        failed_ = building_;
    }
    building_.reset();
}

void ProductTable::startBuild(int fd, const FileVersion& version) {
    // The worker reads its own descriptor of the same open file.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return;
    }
    cancel_ = false;
    built_ = false;
    try {
        worker_ = std::thread([this, copy] {
            std::optional<TableIndex> index = TableIndex::Build(copy, cancel_);
            if (!index) {
                ::close(copy);
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                resultFd_ = index ? copy : -1;
                result_ = std::move(index);
            }
            built_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        ::close(copy); // no thread to spare: keep scanning
        return;
    }
    building_ = version;
}

} // namespace search
