#pragma once

#include "search/TableScan.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace search {

// What tells one state of a file from another without reading it: a change of content
// changes the size or the modification and change times, a replacement by rename the
// inode. Two edits of the same size within one timestamp tick look alike, so a version
// is trusted only once the file has been left alone for longer than any tick.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    static FileVersion Of(const struct stat& info);
    // The later of the modification and change times.
    std::int64_t lastChangeNs() const { return modifiedNs > changedNs ? modifiedNs : changedNs; }
    bool operator==(const FileVersion&) const = default;
};

// The index of one version of the product table: for every line with a first field, the
// 64-bit hash of that field and the line's offset, sorted by hash and then by offset, 16
// bytes a line. It holds no text of the table: a hit is read back from the file and its
// first field compared, so a hash collision or a file that no longer matches can never
// give a wrong line.
class TableIndex {
public:
    // The most lines indexed (16 bytes each, 512 MB): a table with more is not indexed and
    // is searched by scanning, so that a hostile file cannot take the memory.
    static constexpr std::size_t MaxLines = std::size_t{1} << 25;

    // Slices a build reads at once, one thread each, at most.
    static constexpr std::size_t MaxSlices = 8;
    // The slices for a file of fileSize bytes: one per core, at most one per 4 MB.
    static std::size_t DefaultSlices(std::int64_t fileSize);

    // Reads the table from fd (from its first byte, to its end or its first byte 26) in
    // reads of chunkSize bytes, cut into slices (0: DefaultSlices) that are split on
    // threads of their own, each from the first line that begins in it. Nothing when a read
    // fails, when cancel becomes true, when the file's version changes while it is read, or
    // past MaxLines. A line whose first field is longer than any code that can match
    // (table::CodeCanMatch) is left out.
    static std::optional<TableIndex> Build(int fd, const std::atomic<bool>& cancel,
                                           std::size_t chunkSize = std::size_t{1} << 20,
                                           std::size_t slices = 0);

    const FileVersion& version() const { return version_; }
    std::size_t lines() const { return entries_.size(); }
    std::size_t memoryBytes() const { return entries_.capacity() * sizeof(Entry); }

    // The answer for code (which must pass table::CodeCanMatch), looked up here and read
    // back from fd, as table::ScanTable gives it: the first indexed line whose first field
    // equals code, followed by ";"; empty when no line has code; or the read's failure.
    // Nothing when a line that the index names no longer carries its field in fd: the
    // index is not of this file.
    std::optional<table::ScanResult> Find(int fd, std::string_view code) const;

private:
    struct Entry {
        std::uint64_t hash;
        std::uint64_t offset;
    };
    static_assert(sizeof(Entry) == 16);

    // The place of the first entry whose hash is not below hash.
    std::size_t firstAtLeast(std::uint64_t hash) const;

    FileVersion version_;
    std::vector<Entry> entries_;
};

} // namespace search
