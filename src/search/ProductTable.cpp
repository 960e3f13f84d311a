#include "search/ProductTable.h"

#include "platform/RegularFile.h"
#include "search/TableScan.h"

#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace search {
namespace {

using Status = table::ScanResult::Status;
using Failure = platform::RegularFile::Failure;

std::int64_t wallClockNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TableSearch notConfigured(std::string problem) {
    return {AnswerString(NotConfiguredAnswer()), Outcome::NotConfigured, std::move(problem), false};
}

TableSearch failure(std::string_view code, std::string problem, bool lineTooLong) {
    return {AnswerString(FailureAnswer(std::string(code), TableFailureText)), Outcome::Failed,
            std::move(problem), lineTooLong};
}

// The search's answer when the table at path could not be opened as a regular file:
// nothing there (or a folder, which is no table either) asks for the settings, anything
// else is a failure of the table.
TableSearch openFailure(const platform::RegularFile& file, std::string_view code) {
    const bool absent = file.failure() == Failure::Missing || file.failure() == Failure::Folder;
    return absent ? notConfigured(file.problem()) : failure(code, file.problem(), false);
}

// The answer of a scan or an index look-up of the table at path.
TableSearch fromScan(table::ScanResult scan, const std::string& path, std::string_view code) {
    switch (scan.status) {
    case Status::Answered:
        break;
    case Status::ReadFailed:
        return failure(code, path + ": " + std::strerror(scan.error), false);
    case Status::LineTooLong:
        return failure(code,
                       path + ": the line of code " + std::string(code) + " is longer than " +
                           std::to_string(table::MaxLineBytes) + " bytes",
                       true);
    }
    const Outcome outcome = scan.answer.empty() ? Outcome::NotFound : Outcome::Found;
    return {std::move(scan.answer), outcome, {}, false};
}

} // namespace

std::string PesquisaTexto(const std::string& path, std::string_view code) {
    return SearchTable(path, code, table::DefaultBufferSize).answer;
}

std::string PesquisaTexto(const std::string& path, std::string_view code, std::size_t bufferSize) {
    return SearchTable(path, code, bufferSize).answer;
}

TableSearch SearchTable(const std::string& path, std::string_view code, std::size_t bufferSize) {
    const platform::RegularFile file(path);
    if (!file.ok()) {
        return openFailure(file, code);
    }
    if (!table::CodeCanMatch(code)) {
        return {};
    }
    return fromScan(table::ScanTable(file.fd(), code, bufferSize), path, code);
}

ProductTable::ProductTable(Clock now) : now_(now ? std::move(now) : Clock(wallClockNs)) {}

ProductTable::~ProductTable() {
    cancel_ = true;
    adoptBuild(true);
    dropIndex();
    if (releaser_.joinable()) {
        releaser_.join();
    }
}

void ProductTable::useIndex(std::optional<TableIndex> index, int fd) {
    dropIndex();
    index_ = std::move(index);
    indexFd_ = fd;
}

void ProductTable::dropIndex() {
    std::optional<TableIndex> index;
    index.swap(index_);
    retire(std::move(index), indexFd_);
    indexFd_ = -1;
}

void ProductTable::retire(std::optional<TableIndex> index, int fd) {
    // Closing the last descriptor of a table replaced by rename deletes that file, which
    // frees its cached pages and its blocks, and handing a large index back to the system
    // frees its pages: milliseconds each for a large table, which the searching thread
    // would make every terminal wait. A thread of their own does it; one at a time, so a
    // retirement waits only for the one before, which is long over.
    const auto release = [](std::optional<TableIndex>& index, int fd) {
        index.reset();
        if (fd >= 0) {
            ::close(fd);
        }
        // What a build allocated on its threads stays resident in their allocator arenas
        // until it is given back.
        ::malloc_trim(0);
    };
    if (releaser_.joinable()) {
        releaser_.join();
    }
    try {
        releaser_ =
            std::thread([release, index = std::move(index), fd]() mutable { release(index, fd); });
    } catch (const std::system_error&) {
        // No thread to spare: the index went into the lambda that could not run and was
        // freed with it; the descriptor is closed here.
        release(index, fd);
    }
}

TableSearch ProductTable::finish(TableSearch search, const FileVersion* version) {
    // A failure is reported once until it changes or the table was read in between; an
    // over-long line (the file itself was read) once per version of the file.
    const bool report = search.lineTooLong
                            ? !(longLineReported_ && version && *longLineReported_ == *version)
                            : !search.problem.empty() && search.problem != reported_;
    if (report && log_) {
        log_("Tabela de produtos: " + search.problem);
    }
    if (search.lineTooLong && version) {
        longLineReported_ = *version;
    }
    reported_ = search.lineTooLong ? std::string() : search.problem;
    return search;
}

std::string ProductTable::PesquisaTexto(const std::string& path, std::string_view code) {
    return lookUp(path, code).answer;
}

Answer ProductTable::Search(const std::string& path, std::string_view code) {
    TableSearch search = lookUp(path, code);
    switch (search.outcome) {
    case Outcome::Found:
        return FoundFromFields(search.answer, FieldSet::WithPromotion);
    case Outcome::Failed:
        return FailureAnswer(std::string(code), TableFailureText);
    case Outcome::NotConfigured:
        return NotConfiguredAnswer();
    case Outcome::NotFound:
    case Outcome::Offline:
        break;
    }
    return NotFoundAnswer(std::string(code));
}

TableSearch ProductTable::lookUp(const std::string& path, std::string_view code) {
    adoptBuild(false);
    if (path.empty()) {
        // No path to name: the start's notice already asks for the settings.
        return finish(notConfigured({}), nullptr);
    }
    // While the path names the very file that was indexed (same device, inode, size and
    // times), the descriptor kept with the index reads it: one stat per search.
    struct stat info {};
    if (index_ && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        FileVersion::Of(info) == index_->version()) {
        if (!indexSettled_ && stable(index_->version()) && !building_ &&
            !(failed_ && *failed_ == index_->version())) {
            // Indexed while young: read once more now that no edit can share its version;
            // this index answers until the new one is ready.
            startBuild(indexFd_, index_->version());
        }
        if (!table::CodeCanMatch(code)) {
            return finish({}, nullptr);
        }
        if (std::optional<table::ScanResult> found = index_->Find(indexFd_, code)) {
            ++indexAnswers_;
            const FileVersion version = index_->version();
            return finish(fromScan(std::move(*found), path, code), &version);
        }
        dropIndex(); // the file no longer holds what was indexed: build it anew
    }
    // The version is taken from the open file, so the index, the version and the bytes
    // read back all belong to the same file even if it is replaced meanwhile. Only a
    // regular file is read: a FIFO or a device would hold this thread for ever.
    const platform::RegularFile file(path);
    if (!file.ok()) {
        return finish(openFailure(file, code), nullptr);
    }
    const FileVersion version = FileVersion::Of(file.info());
    if (index_ && !(index_->version() == version)) {
        dropIndex(); // stale: free its memory before the next one is built
    }
    if (building_ && !(*building_ == version)) {
        cancel_ = true;
        adoptBuild(true); // a cancelled build stops within one read
    }
    if (!index_ && !building_ && !(failed_ && *failed_ == version)) {
        startBuild(file.fd(), version);
    }
    if (!table::CodeCanMatch(code)) {
        return finish({}, nullptr);
    }
    // A new version of the table is answered from its own index: building it reads the
    // file once, on as many cores as there are, in less time than one scan of it. The
    // search waits for it; the next ones are answered at once.
    if (building_ && *building_ == version) {
        adoptBuild(true);
    }
    if (index_ && index_->version() == version) {
        if (std::optional<table::ScanResult> found = index_->Find(indexFd_, code)) {
            ++indexAnswers_;
            return finish(fromScan(std::move(*found), path, code), &version);
        }
        dropIndex();
    }
    // No index of this version (its build failed, or the file changed while it was read).
    return finish(fromScan(table::ScanTable(file.fd(), code, table::DefaultBufferSize), path, code),
                  &version);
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
        useIndex(std::move(result), fd); // retires the index it replaces
        indexSettled_ = buildStartNs_ - index_->version().lastChangeNs() >= StableAfterNs;
    } else {
        if (!cancel_) {
            failed_ = building_;
        }
        retire({}, -1); // what the build allocated is given back all the same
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
    buildStartNs_ = now_();
    try {
        worker_ = std::thread([this, copy] {
            std::optional<TableIndex> index;
            try {
                index = TableIndex::Build(copy, cancel_);
            } catch (const std::bad_alloc&) {
                // No memory for the index: the searches go on scanning.
            }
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
    ++indexBuilds_;
}

} // namespace search
