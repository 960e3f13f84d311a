#pragma once

#include "search/Answer.h"
#include "search/TableIndex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace search {

// One search of the table: the answer string, its outcome, and why the table could not be
// used.
struct TableSearch {
    std::string answer;
    Outcome outcome = Outcome::NotFound;
    // "<path>: <reason>" when the table is not configured or failed; empty otherwise.
    std::string problem;
    // The failure was a matching line longer than table::MaxLineBytes.
    bool lineTooLong = false;
};

// Looks code up in the product table at path (a local path), reading the file afresh.
// Lines end at CR, an LF right after a CR belongs to that line end, a bare LF stays in
// the line, and byte 26 ends the file. The first line whose first field (the text
// before its first ";") equals code gives the answer: that line followed by ";".
// No match or an empty code: the empty answer. No file at path (or an empty path, or a
// folder): the answer string of NotConfiguredAnswer(). Anything but a regular file (a
// FIFO, a device), an open or read error, or a matching line longer than
// table::MaxLineBytes: the string of the failure answer with TableFailureText, never the
// empty answer, which a terminal shows as "not found". The file is scanned
// through a bounded buffer.
std::string PesquisaTexto(const std::string& path, std::string_view code);

// The same with a chosen buffer size (tests use small ones to exercise chunk edges).
std::string PesquisaTexto(const std::string& path, std::string_view code, std::size_t bufferSize);
// The same with the reason of a failure.
TableSearch SearchTable(const std::string& path, std::string_view code, std::size_t bufferSize);

// The product table search with an index of the table file's current version. Answers
// exactly as the scan above: every search checks the file's version (one stat), so an
// edit is seen by the very next search. A new version is indexed at once, on worker
// threads (TableIndex::Build), and the search that found it waits for its index: the
// build reads the file once, faster than one scan, and every later search is a lookup.
// A version indexed within StableAfterNs of its last change is read once more when it has
// settled, since an edit of the same size within one timestamp tick would not have changed
// its version. Searches scan only a version that could not be indexed (a read error, more
// than TableIndex::MaxLines lines, a file that changed while it was read). Not
// thread-safe: one thread searches.
// A table that cannot be used is reported once to the log, with its path and reason:
// again only when the reason changes, or after a search that could read the table.
class ProductTable {
public:
    using Log = std::function<void(const std::string& line)>;

    // Nanoseconds since the epoch on the clock of file timestamps.
    using Clock = std::function<std::int64_t()>;

    // Two edits of the same size within one timestamp tick leave the same version; an
    // index read sooner than this after the file's last change (the coarsest ticks are
    // 2 s) is read once more when that time has passed.
    static constexpr std::int64_t StableAfterNs = 2'000'000'000;

    // now: the wall clock unless given (tests pass their own).
    explicit ProductTable(Clock now = {});
    ~ProductTable();
    ProductTable(const ProductTable&) = delete;
    ProductTable& operator=(const ProductTable&) = delete;

    // The answer string of a search, as the free PesquisaTexto gives it.
    std::string PesquisaTexto(const std::string& path, std::string_view code);
    // The answer of a search as the terminals get it: the matching line's first four
    // fields, with the outcome the table decided.
    Answer Search(const std::string& path, std::string_view code);

    // Receives one line per failure of the table (see above).
    void setLog(Log log) { log_ = std::move(log); }
    // Opens the table at path as a search does, so that a failure is reported now.
    void Check(const std::string& path) { PesquisaTexto(path, {}); }

    // Waits until a running index build has ended; its index serves the next search if
    // the file has not changed since.
    void waitForIndex();

    // Searches answered from the index so far, and index builds started.
    std::uint64_t indexAnswers() const { return indexAnswers_; }
    // The lines of the index in use (0 without one), and whether one is being built.
    std::size_t indexedLines() const { return index_ ? index_->lines() : 0; }
    bool indexBuilding() const { return building_.has_value(); }
    std::uint64_t indexBuilds() const { return indexBuilds_; }

private:
    TableSearch lookUp(const std::string& path, std::string_view code);
    // The search that opened the table; reports what went wrong.
    TableSearch finish(TableSearch search, const FileVersion* version);

    // Takes the result of a build that has ended, if any; never waits.
    void adoptBuild(bool wait);
    void startBuild(int fd, const FileVersion& version);

    // The index in use with a descriptor of the file it was built from.
    void useIndex(std::optional<TableIndex> index, int fd);
    void dropIndex();
    // Frees index and closes fd on releaser_.
    void retire(std::optional<TableIndex> index, int fd);
    bool stable(const FileVersion& version) const {
        return now_() - version.lastChangeNs() >= StableAfterNs;
    }

    Clock now_;
    Log log_;
    // The failure last reported; cleared by a search that could read the table.
    std::string reported_;
    // The version whose over-long line was reported: one report per version.
    std::optional<FileVersion> longLineReported_;
    std::optional<TableIndex> index_;
    int indexFd_ = -1;
    // The index was read StableAfterNs or more after its version's last change.
    bool indexSettled_ = false;
    // A version whose build failed (a read error): not built again until it changes.
    std::optional<FileVersion> failed_;
    std::uint64_t indexAnswers_ = 0;
    std::uint64_t indexBuilds_ = 0;

    // The build on the worker thread, for the version building_.
    std::thread worker_;
    std::optional<FileVersion> building_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> built_{false};
    std::int64_t buildStartNs_ = 0; // now_() when the running build started
    std::mutex mutex_;              // guards result_
    std::optional<TableIndex> result_;
    int resultFd_ = -1;
    std::thread releaser_;
};

} // namespace search
