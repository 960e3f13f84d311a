#include "search/TableIndex.h"

#include "search/TableScan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace search {
namespace {

// Mixes x into 64 bits whose top bits depend on every bit of x (the high and low halves
// of a product with an odd constant).
inline std::uint64_t mix(std::uint64_t x) {
    const unsigned __int128 product = static_cast<unsigned __int128>(x) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline std::uint64_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The hash of a first field. Codes are a dozen bytes or so: a field is read in 8-byte
// words, the last one overlapping the one before, so every load has a fixed size. It
// needs only to spread the fields of one table over the buckets; a hit is always checked
// against the line itself.
std::uint64_t hashField(std::string_view field) {
    const char* p = field.data();
    const std::size_t n = field.size();
    std::uint64_t h = mix(n + 0x2545F4914F6CDD1DULL);
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8) {
            h = mix(h ^ load8(p + i));
        }
        return mix(h ^ load8(p + n - 8));
    }
    if (n >= 4) {
        return mix(h ^ (load4(p) << 32 | load4(p + n - 4)));
    }
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        w = w << 8 | static_cast<unsigned char>(p[i]);
    }
    return mix(h ^ w);
}

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool versionOf(int fd, FileVersion& version) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    version = FileVersion::Of(info);
    return true;
}

// The line rules of the scan, one chunk at a time: each line's first field with the
// line's offset goes to add; a line without ";" has no first field that a code could
// equal, and nothing after byte 26 counts.
template <typename Add> class LineSplitter {
public:
    // Splits the lines that begin before limit; the first chunk must begin at a line start.
    LineSplitter(Add add, std::uint64_t limit) : add_(add), limit_(limit) {}

    // Takes the chunk that starts at offset base of the file; false once byte 26 ended
    // the table (endOfTable()) or a line begins at or past the limit.
    bool take(const char* data, std::size_t size, std::uint64_t base) {
        // Nothing after byte 26 counts: the bytes before it are split, then the table ends
        // (a line cut by it, or a first field not yet closed, gives no entry).
        bool more = true;
        if (const void* eof = std::memchr(data, table::EndOfFile, size)) {
            size = static_cast<std::size_t>(static_cast<const char*>(eof) - data);
            more = false;
            endOfTable_ = true;
        }
        std::size_t pos = 0;
        while (pos < size) {
            switch (state_) {
            case State::LineStart:
                if (afterCr_ && data[pos] == table::LF) {
                    ++pos; // the LF of a CR LF line end
                }
                afterCr_ = false;
                lineOffset_ = base + pos;
                if (lineOffset_ >= limit_) {
                    endOfTable_ = false; // the lines from here on are another slice's
                    return false;
                }
                field_.clear();
                state_ = State::Field;
                break;
            case State::Field: {
                std::size_t end = pos;
                while (end < size && data[end] != ';' && data[end] != table::CR) {
                    ++end;
                }
                if (end == size) {
                    // A field too long for any code is not kept: its line is skipped.
                    if (field_.size() + (size - pos) >= table::MaxLineBytes) {
                        field_.clear();
                        state_ = State::Rest;
                    } else {
                        field_.append(data + pos, size - pos);
                    }
                    pos = size;
                    break;
                }
                const char stop = data[end];
                if (stop == ';' && field_.size() + (end - pos) >= table::MaxLineBytes) {
                    state_ = State::Rest; // no code is that long
                } else if (stop == ';') {
                    if (field_.empty()) {
                        add_(hashField(std::string_view(data + pos, end - pos)), lineOffset_);
                    } else {
                        field_.append(data + pos, end - pos);
                        add_(hashField(field_), lineOffset_);
                    }
                    state_ = State::Rest;
                } else {
                    startNextLine();
                }
                pos = end + 1;
                break;
            }
            case State::Rest: {
                const void* cr = std::memchr(data + pos, table::CR, size - pos);
                if (cr == nullptr) {
                    pos = size;
                    break;
                }
                startNextLine();
                pos = static_cast<std::size_t>(static_cast<const char*>(cr) - data) + 1;
                break;
            }
            }
        }
        return more;
    }

private:
    enum class State { LineStart, Field, Rest };

    void startNextLine() {
        state_ = State::LineStart;
        afterCr_ = true;
    }

public:
    bool endOfTable() const { return endOfTable_; }

private:
    Add add_;
    std::uint64_t limit_;
    bool endOfTable_ = false;
    State state_ = State::LineStart;
    bool afterCr_ = false;
    std::uint64_t lineOffset_ = 0;
    // The first field so far, when it started in an earlier chunk.
    std::string field_;
};

} // namespace

FileVersion FileVersion::Of(const struct stat& info) {
    FileVersion v;
    v.device = static_cast<std::uint64_t>(info.st_dev);
    v.inode = static_cast<std::uint64_t>(info.st_ino);
    v.size = static_cast<std::int64_t>(info.st_size);
    v.modifiedNs = nanoseconds(info.st_mtim);
    v.changedNs = nanoseconds(info.st_ctim);
    return v;
}

namespace {

// pread that retries when a signal interrupts it.
ssize_t readAt(int fd, char* into, std::size_t count, std::uint64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// The first line start at or after offset: a line begins at the start of the file, after
// a CR that no LF follows, and after a CR LF. The end of the file when no line begins
// there; nothing when a read fails.
std::optional<std::uint64_t> lineStartFrom(int fd, std::uint64_t offset) {
    if (offset == 0) {
        return 0;
    }
    std::uint64_t at = offset >= 2 ? offset - 2 : 0;
    int before2 = -1; // the two bytes before position at
    int before1 = -1;
    char window[4096];
    for (;;) {
        const ssize_t n = readAt(fd, window, sizeof window, at);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return at;
        }
        for (ssize_t i = 0; i < n; ++i, ++at) {
            const int c = static_cast<unsigned char>(window[i]);
            if (at >= offset && ((before1 == table::CR && c != table::LF) ||
                                 (before1 == table::LF && before2 == table::CR))) {
                return at;
            }
            before2 = before1;
            before1 = c;
        }
    }
}

// Runs work(0) .. work(count - 1), each on a thread of its own but the first, which runs
// on the caller's; with no thread to spare, one after another on the caller's.
template <typename Work> void runEach(std::size_t count, Work work) {
    std::vector<std::thread> threads;
    std::size_t spawned = 1;
    try {
        for (; spawned < count; ++spawned) {
            threads.emplace_back(work, spawned);
        }
    } catch (const std::system_error&) {
    }
    work(0);
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t i = spawned; i < count; ++i) {
        work(i);
    }
}

} // namespace

// A slice's runs share one array, Parts regions of the same room; a run that outgrows
// its region goes on in a vector of its own.
struct TableIndex::Runs {
    std::vector<Entry, LargeAllocator<Entry>> area;
    std::size_t room = 0; // entries a region holds
    std::array<std::uint32_t, Parts> filled{};
    std::array<std::vector<Entry>, Parts> more;

    void prepare(std::size_t expected) {
        room = expected / Parts + 64;
        area.resize(room * Parts);
    }
    void add(Entry e, std::size_t part) {
        if (filled[part] < room) {
            area[part * room + filled[part]++] = e;
        } else {
            more[part].push_back(e);
        }
    }
    template <typename Visit> void each(std::size_t part, Visit visit) const {
        const Entry* from = area.data() + part * room;
        for (const Entry* e = from; e != from + filled[part]; ++e) {
            visit(*e);
        }
        for (const Entry e : more[part]) {
            visit(e);
        }
    }
    std::size_t size(std::size_t part) const { return filled[part] + more[part].size(); }
    // Drops the entries of lines that begin at or after endAt.
    void cut(std::uint64_t endAt) {
        for (std::size_t p = 0; p < Parts; ++p) {
            Entry* from = area.data() + p * room;
            filled[p] = static_cast<std::uint32_t>(
                std::remove_if(from, from + filled[p],
                               [endAt](Entry e) { return offsetOf(e) >= endAt; }) -
                from);
            more[p].erase(std::remove_if(more[p].begin(), more[p].end(),
                                         [endAt](Entry e) { return offsetOf(e) >= endAt; }),
                          more[p].end());
        }
    }
};

std::size_t TableIndex::DefaultSlices(std::int64_t fileSize) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const auto bySize = static_cast<std::size_t>(std::max<std::int64_t>(fileSize, 0) / (4 << 20));
    return std::clamp<std::size_t>(std::min(cores, bySize), 1, MaxSlices);
}

std::optional<TableIndex> TableIndex::Build(int fd, const std::atomic<bool>& cancel,
                                            std::size_t chunkSize, std::size_t slices) {
    TableIndex index;
    if (!versionOf(fd, index.version_)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(index.version_.size, 0));
    if (slices == 0) {
        slices = DefaultSlices(index.version_.size);
    }
    slices = std::clamp<std::size_t>(slices, 1, MaxSlices);
    chunkSize = std::max<std::size_t>(chunkSize, 1);

    // Two passes, both on as many threads as there are slices. First, each slice splits the
    // lines that begin in its share of the file, in file order, and appends each entry to
    // one of Parts runs by the top PartBits of its hash: a few hundred runs, each written in
    // sequence, so the appends stay in the core's cache. Then each part is put into its
    // buckets (the next bits of the hash) from every slice's run in slice order, so a
    // bucket holds its entries in file order; a part's share of the index is small enough
    // that its scattered stores stay in the cache too. A slice past a byte 26 holds
    // nothing of the table.
    if (size >> OffsetBits != 0) {
        return std::nullopt; // an offset past what an entry holds: the table is scanned
    }
    const unsigned bucketBits = BucketBits(index.version_.size);
    const unsigned subBits = bucketBits - PartBits;
    const std::size_t subBuckets = std::size_t{1} << subBits;
    struct Slice {
        Runs runs;
        bool failed = false;
        bool endOfTable = false;
        std::uint64_t endAt = 0; // where its byte 26 is, when endOfTable
    };
    std::vector<Slice> parts(slices);
    std::atomic<std::size_t> total{0};
    std::atomic<bool> stop{false};
    const auto split = [&](std::size_t k) {
        Slice& part = parts[k];
        try {
            const std::uint64_t nominal = size / slices * k;
            const std::uint64_t limit = k + 1 == slices ? UINT64_MAX : size / slices * (k + 1);
            const std::optional<std::uint64_t> begin = lineStartFrom(fd, nominal);
            if (!begin) {
                part.failed = true;
                stop = true;
                return;
            }
            auto& runs = part.runs;
            std::size_t found = 0;
            LineSplitter splitter(
                [&runs, &found](std::uint64_t hash, std::uint64_t offset) {
                    runs.add(entryOf(hash, offset), hash >> (64 - PartBits));
                    ++found;
                },
                limit);
            const std::uint64_t share = std::min(limit, size) - std::min(nominal, size);
            // Room for the slice's runs at 32 bytes a line, more than most tables give.
            runs.prepare(
                static_cast<std::size_t>(std::min<std::uint64_t>(share / 32 + 1, MaxLines + 1)));
            std::vector<char> chunk(chunkSize);
            std::uint64_t offset = *begin;
            std::size_t counted = 0;
            for (;;) {
                if (stop.load(std::memory_order_relaxed) ||
                    cancel.load(std::memory_order_relaxed)) {
                    part.failed = true;
                    return;
                }
                const ssize_t n = readAt(fd, chunk.data(), chunk.size(), offset);
                // A file that is being written gives up the build at once, not at its end.
                FileVersion now;
                if (n < 0 || !versionOf(fd, now) || !(now == index.version_)) {
                    part.failed = true;
                    stop = true;
                    return;
                }
                const bool more =
                    n > 0 && splitter.take(chunk.data(), static_cast<std::size_t>(n), offset);

                const std::size_t added = found - counted;
                counted = found;
                if (total.fetch_add(added) + added > MaxLines) {
                    part.failed = true;
                    stop = true;
                    return;
                }
                if (!more) {
                    if (splitter.endOfTable()) {
                        part.endOfTable = true;
                        const void* eof = std::memchr(chunk.data(), table::EndOfFile,
                                                      static_cast<std::size_t>(n));
                        part.endAt = offset + static_cast<std::uint64_t>(
                                                  static_cast<const char*>(eof) - chunk.data());
                    }
                    return;
                }
                offset += static_cast<std::uint64_t>(n);
            }
        } catch (const std::bad_alloc&) {
            part.failed = true;
            stop = true;
        }
    };
    runEach(slices, split);

    // The table ends at the first byte 26: no entry of a line that begins after it.
    std::size_t used = slices;
    for (std::size_t k = 0; k < slices; ++k) {
        if (parts[k].failed) {
            return std::nullopt;
        }
        if (parts[k].endOfTable) {
            parts[k].runs.cut(parts[k].endAt);
            used = k + 1;
            break;
        }
    }
    FileVersion after;
    if (!versionOf(fd, after) || !(after == index.version_)) {
        return std::nullopt;
    }

    // Where each part's entries begin in the index.
    std::array<std::uint32_t, Parts + 1> partStart{};
    std::uint32_t place = 0;
    for (std::size_t p = 0; p < Parts; ++p) {
        partStart[p] = place;
        for (std::size_t k = 0; k < used; ++k) {
            place += static_cast<std::uint32_t>(parts[k].runs.size(p));
        }
    }
    partStart[Parts] = place;
    try {
        index.starts_.resize((std::size_t{1} << bucketBits) + 1);
        index.entries_.resize(place);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    index.bucketBits_ = bucketBits;
    index.starts_.back() = place;
    const std::size_t sorters = used;
    // An entry's bucket within its part: the top bits of its tag.
    const auto subBucketOf = [subBits](Entry e) -> std::size_t {
        return subBits == 0 ? 0 : static_cast<std::size_t>(e >> (64 - subBits));
    };
    runEach(sorters, [&](std::size_t t) {
        std::vector<std::uint32_t> next(subBuckets);
        for (std::size_t p = Parts * t / sorters; p < Parts * (t + 1) / sorters; ++p) {
            std::fill(next.begin(), next.end(), 0);
            for (std::size_t k = 0; k < used; ++k) {
                parts[k].runs.each(p, [&](Entry e) { ++next[subBucketOf(e)]; });
            }
            std::uint32_t at = partStart[p];
            std::uint32_t* starts = index.starts_.data() + (p << subBits);
            for (std::size_t b = 0; b < subBuckets; ++b) {
                starts[b] = at;
                const std::uint32_t n = next[b];
                next[b] = at;
                at += n;
            }
            Entry* into = index.entries_.data();
            for (std::size_t k = 0; k < used; ++k) {
                parts[k].runs.each(p, [&](Entry e) { into[next[subBucketOf(e)]++] = e; });
            }
        }
    });
    return index;
}

unsigned TableIndex::BucketBits(std::int64_t fileSize) {
    // One bucket for each 512 bytes of the table: a dozen lines of a typical table, and
    // still a few dozen of one of short lines.
    unsigned bits = MinBucketBits;
    static_assert(MinBucketBits >= PartBits);
    while (bits < MaxBucketBits && (std::int64_t{512} << bits) < fileSize) {
        ++bits;
    }
    return bits;
}

std::uint64_t TableIndex::SlotOf(std::string_view code, std::int64_t fileSize) {
    const std::uint64_t hash = hashField(code);
    return (hash >> (64 - BucketBits(fileSize))) << TagBits | tagOf(hash);
}

std::optional<table::ScanResult> TableIndex::Find(int fd, std::string_view code) const {
    using Status = table::ScanResult::Status;
    table::ScanResult result;
    if (starts_.empty()) {
        return result;
    }
    const std::uint64_t hash = hashField(code);
    const std::size_t bucket = bucketOf(hash);
    const std::uint64_t tag = tagOf(hash);
    const Entry* const end = entries_.data() + starts_[bucket + 1];
    std::string line;
    for (const Entry* it = entries_.data() + starts_[bucket]; it != end; ++it) {
        if (*it >> OffsetBits != tag) {
            continue;
        }
        const Status read =
            table::ReadLineAt(fd, static_cast<long long>(offsetOf(*it)), line, result.error);
        if (read == Status::ReadFailed) {
            result.status = read;
            return result;
        }
        const std::size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) {
            return std::nullopt;
        }
        const std::string_view field(line.data(), semicolon);
        if (field == code) {
            if (read == Status::LineTooLong) {
                result.status = read;
            } else {
                line += ';';
                result.answer = std::move(line);
            }
            return result;
        }
        const std::uint64_t fieldHash = hashField(field);
        if (bucketOf(fieldHash) != bucket || tagOf(fieldHash) != tag) {
            return std::nullopt; // not the field that was indexed here
        }
        // Another field with the same bits: the next candidate may be the one.
    }
    return result;
}

} // namespace search
