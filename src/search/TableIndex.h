#pragma once

#include "search/LargeAllocator.h"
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
// line's offset and bits of the 64-bit hash of that field, 8 bytes a line, grouped in
// buckets by the top bits of the hash and in file order within a bucket, so that the first
// line with a code is the first one met. There is a bucket for every 512 bytes of the file
// up to 262,144 buckets (a dozen lines each for a typical table of up to 128 MB, more in a
// larger one), and a lookup reads its bucket in a row. It holds no text of the table: a
// hit is read back from the file and its first field compared, so a hash collision or a
// file that no longer matches can never give a wrong line.
class TableIndex {
public:
    // The most lines indexed (8 bytes each, 256 MB): a table with more is not indexed and
    // is searched by scanning, so that a hostile file cannot take the memory.
    static constexpr std::size_t MaxLines = std::size_t{1} << 25;

    // The size of one read of a build: small enough that the bytes read are still in the
    // core's own cache when they are split.
    static constexpr std::size_t DefaultChunkBytes = std::size_t{128} << 10;

    // Slices a build reads at once, one thread each, at most.
    static constexpr std::size_t MaxSlices = 8;
    // The slices for a file of fileSize bytes: one per core, at most one per 4 MB.
    static std::size_t DefaultSlices(std::int64_t fileSize);

    // The bits of the hash that choose a bucket, for a file of fileSize bytes.
    static constexpr unsigned MinBucketBits = 8;
    static constexpr unsigned MaxBucketBits = 18;
    static unsigned BucketBits(std::int64_t fileSize);

    // Reads the table from fd (from its first byte, to its end or its first byte 26) in
    // reads of chunkSize bytes, cut into slices (0: DefaultSlices) that are split on
    // threads of their own, each from the first line that begins in it. Nothing when a read
    // fails, when cancel becomes true, when the file's version changes while it is read, or
    // past MaxLines. A line whose first field is longer than any code that can match
    // (table::CodeCanMatch) is left out.
    static std::optional<TableIndex> Build(int fd, const std::atomic<bool>& cancel,
                                           std::size_t chunkSize = DefaultChunkBytes,
                                           std::size_t slices = 0);

    const FileVersion& version() const { return version_; }
    std::size_t lines() const { return entries_.size(); }
    std::size_t memoryBytes() const {
        return entries_.capacity() * sizeof(Entry) + starts_.capacity() * sizeof(std::uint32_t);
    }

    // The answer for code (which must pass table::CodeCanMatch), looked up here and read
    // back from fd, as table::ScanTable gives it: the first indexed line whose first field
    // equals code, followed by ";"; empty when no line has code; or the read's failure.
    // Nothing when a line that the index names no longer carries its field in fd: the
    // index is not of this file.
    std::optional<table::ScanResult> Find(int fd, std::string_view code) const;

    // What an entry keeps of code's hash, with its bucket, in the index of a file of
    // fileSize bytes: two codes alike here are told apart only by reading their lines.
    static std::uint64_t SlotOf(std::string_view code, std::int64_t fileSize);

private:
    // A build first sorts its entries into Parts parts by the top PartBits of their hash.
    static constexpr unsigned PartBits = 8;
    static constexpr std::size_t Parts = std::size_t{1} << PartBits;

    // An entry: the line's offset in its low OffsetBits and, above it, the TagBits of the
    // field's hash right below the top PartBits. The bucket's own bits are the top ones of
    // the tag, and the rest tell the fields of one bucket apart but for one in thousands,
    // which the line read back then settles.
    using Entry = std::uint64_t;
    static constexpr unsigned OffsetBits = 40;
    static constexpr unsigned TagBits = 64 - OffsetBits;
    static std::uint64_t tagOf(std::uint64_t hash) {
        return (hash >> (64 - PartBits - TagBits)) & ((std::uint64_t{1} << TagBits) - 1);
    }
    static Entry entryOf(std::uint64_t hash, std::uint64_t offset) {
        return tagOf(hash) << OffsetBits | offset;
    }
    static std::uint64_t offsetOf(Entry e) { return e & ((std::uint64_t{1} << OffsetBits) - 1); }

    // The entries one slice of a build has split, by part.
    struct Runs;

    std::size_t bucketOf(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash >> (64 - bucketBits_));
    }

    FileVersion version_;
    std::vector<Entry, LargeAllocator<Entry>> entries_;
    // Bucket b holds entries_[starts_[b]] up to entries_[starts_[b + 1]]; empty when no
    // line was indexed.
    std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> starts_;
    unsigned bucketBits_ = 1;
};

} // namespace search
