#include "search/TableIndex.h"

#include "search/TableScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace search {
namespace {

std::uint64_t hashField(std::string_view field) {
    return std::hash<std::string_view>{}(field);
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

    // Each slice splits the lines that begin in its share of the file, in file order, on a
    // thread of its own; a slice past a byte 26 holds nothing of the table.
    // Entries go to buckets by the top BucketBits of their hash; a slice counts its own as
    // it splits.
    constexpr unsigned BucketBits = 14;
    constexpr std::size_t Buckets = std::size_t{1} << BucketBits;
    const auto bucketOf = [](std::uint64_t hash) {
        return static_cast<std::size_t>(hash >> (64 - BucketBits));
    };
    struct Slice {
        std::vector<Entry> entries;
        std::vector<std::size_t> counts; // by bucket, then where the bucket's entries go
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
            std::vector<Entry>& entries = part.entries;
            std::vector<std::size_t>& counts = part.counts;
            counts.assign(Buckets, 0);
            const std::uint64_t share = std::min(limit, size) - std::min(nominal, size);
            LineSplitter splitter(
                [&entries, &counts, &bucketOf](std::uint64_t hash, std::uint64_t offset) {
                    entries.push_back(Entry{hash, offset});
                    ++counts[bucketOf(hash)];
                },
                limit);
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
                if (counted == 0 && offset == *begin && n > 0 && !entries.empty()) {
                    // Room for the slice at its first chunk's line length, and a little
                    // more, so that the array is not doubled (and copied) at its largest.
                    const double perByte =
                        static_cast<double>(entries.size()) / static_cast<double>(n);
                    const double expected = perByte * static_cast<double>(share) * 1.05 + 64;
                    entries.reserve(static_cast<std::size_t>(
                        std::min(expected, static_cast<double>(MaxLines + 1))));
                }
                const std::size_t added = entries.size() - counted;
                counted = entries.size();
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
    std::uint64_t endAt = UINT64_MAX;
    std::size_t used = slices;
    for (std::size_t k = 0; k < slices; ++k) {
        if (parts[k].failed) {
            return std::nullopt;
        }
        if (parts[k].endOfTable) {
            endAt = parts[k].endAt;
            used = k + 1;
            break;
        }
    }
    std::size_t count = 0;
    for (std::size_t k = 0; k < used; ++k) {
        std::vector<Entry>& entries = parts[k].entries;
        if (endAt != UINT64_MAX) {
            const std::size_t before = entries.size();
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [endAt](const Entry& e) { return e.offset >= endAt; }),
                          entries.end());
            if (entries.size() != before) {
                std::fill(parts[k].counts.begin(), parts[k].counts.end(), 0);
                for (const Entry& e : entries) {
                    ++parts[k].counts[bucketOf(e.hash)];
                }
            }
        }
        count += entries.size();
    }
    FileVersion after;
    if (!versionOf(fd, after) || !(after == index.version_)) {
        return std::nullopt;
    }

    // Sorted by hash, equal hashes in file order, so that the first line with a code is met
    // first: each slice puts its entries into their buckets (a bucket holds the slices'
    // entries in slice order, so in file order), then the buckets, a few dozen entries each
    // for a large table, are sorted; both on as many threads as there were slices.
    const std::size_t buckets = Buckets;
    std::vector<std::size_t> starts;
    try {
        starts.assign(buckets + 1, 0);
        index.entries_.resize(count);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    std::size_t place = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        starts[b] = place;
        for (std::size_t k = 0; k < used; ++k) {
            const std::size_t n = parts[k].counts[b];
            parts[k].counts[b] = place;
            place += n;
        }
    }
    starts[buckets] = place;
    runEach(used, [&](std::size_t k) {
        std::size_t* next = parts[k].counts.data();
        for (const Entry& e : parts[k].entries) {
            index.entries_[next[bucketOf(e.hash)]++] = e;
        }
        std::vector<Entry>().swap(parts[k].entries);
    });
    const auto byHashThenOffset = [](const Entry& a, const Entry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.offset < b.offset;
    };
    const std::size_t sorters = std::min(slices, buckets);
    runEach(sorters, [&](std::size_t t) {
        const std::size_t from = buckets * t / sorters;
        const std::size_t to = buckets * (t + 1) / sorters;
        for (std::size_t b = from; b < to; ++b) {
            std::sort(index.entries_.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                      index.entries_.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]),
                      byHashThenOffset);
        }
    });
    return index;
}

std::size_t TableIndex::firstAtLeast(std::uint64_t hash) const {
    const std::size_t n = entries_.size();
    if (n == 0) {
        return 0;
    }
    // The hashes are spread evenly over 64 bits, so a hash's place is close to its share
    // of the range: start there and widen the bracket in doubling steps, which touches a
    // few neighbouring cache lines instead of a binary search's scattered ones.
    const auto guess = static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * n) >> 64);
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::size_t step = 1;
    if (entries_[guess].hash < hash) {
        lo = guess + 1; // the first entry at least hash is in [lo, hi]
        hi = lo;
        while (hi < n && entries_[hi].hash < hash) {
            lo = hi + 1;
            hi = lo + step;
            step *= 2;
        }
        hi = std::min(hi, n);
    } else {
        hi = guess;
        lo = guess;
        while (lo > 0 && entries_[lo - 1].hash >= hash) {
            hi = lo - 1;
            lo = hi >= step ? hi - step : 0;
            step *= 2;
        }
    }
    const auto at = std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(lo),
                                     entries_.begin() + static_cast<std::ptrdiff_t>(hi), hash,
                                     [](const Entry& e, std::uint64_t h) { return e.hash < h; });
    return static_cast<std::size_t>(at - entries_.begin());
}

std::optional<table::ScanResult> TableIndex::Find(int fd, std::string_view code) const {
    using Status = table::ScanResult::Status;
    const std::uint64_t hash = hashField(code);
    auto it = entries_.begin() + static_cast<std::ptrdiff_t>(firstAtLeast(hash));
    table::ScanResult result;
    std::string line;
    for (; it != entries_.end() && it->hash == hash; ++it) {
        const Status read =
            table::ReadLineAt(fd, static_cast<long long>(it->offset), line, result.error);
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
        if (hashField(field) != hash) {
            return std::nullopt; // not the field that was indexed here
        }
        // Another field with the same hash: the next candidate may be the one.
    }
    return result;
}

} // namespace search
