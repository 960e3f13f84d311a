#include "search/TableIndex.h"

#include "search/TableScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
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
    explicit LineSplitter(Add add) : add_(add) {}

    // Takes the chunk that starts at offset base of the file; false once byte 26 ended
    // the table.
    bool take(const char* data, std::size_t size, std::uint64_t base) {
        std::size_t pos = 0;
        while (pos < size) {
            switch (state_) {
            case State::LineStart:
                if (afterCr_ && data[pos] == table::LF) {
                    ++pos; // the LF of a CR LF line end
                }
                afterCr_ = false;
                lineOffset_ = base + pos;
                field_.clear();
                state_ = State::Field;
                break;
            case State::Field: {
                std::size_t end = pos;
                while (end < size && data[end] != ';' && data[end] != table::CR &&
                       data[end] != table::EndOfFile) {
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
                if (stop == table::EndOfFile) {
                    return false;
                }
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
                std::size_t end = pos;
                while (end < size && data[end] != table::CR && data[end] != table::EndOfFile) {
                    ++end;
                }
                if (end < size && data[end] == table::EndOfFile) {
                    return false;
                }
                if (end < size) {
                    startNextLine();
                }
                pos = end + 1;
                break;
            }
            }
        }
        return true;
    }

private:
    enum class State { LineStart, Field, Rest };

    void startNextLine() {
        state_ = State::LineStart;
        afterCr_ = true;
    }

    Add add_;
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

std::optional<TableIndex> TableIndex::Build(int fd, const std::atomic<bool>& cancel,
                                            std::size_t chunkSize) {
    TableIndex index;
    if (!versionOf(fd, index.version_)) {
        return std::nullopt;
    }
    std::vector<Entry>& entries = index.entries_;
    LineSplitter splitter([&entries](std::uint64_t hash, std::uint64_t offset) {
        entries.push_back(Entry{hash, offset});
    });
    std::vector<char> chunk(std::max<std::size_t>(chunkSize, 1));
    std::uint64_t offset = 0;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0 || !splitter.take(chunk.data(), static_cast<std::size_t>(n), offset)) {
            break;
        }
        if (entries.size() > MaxLines) {
            return std::nullopt;
        }
        if (offset == 0 && !entries.empty()) {
            // Room for the whole table at the first chunk's line length, and a little
            // more, so that the array is not doubled (and copied) at its largest.
            const double perByte = static_cast<double>(entries.size()) / static_cast<double>(n);
            const double expected = perByte * static_cast<double>(index.version_.size) * 1.05;
            entries.reserve(
                std::min(static_cast<std::size_t>(std::min(expected, 1e18)), MaxLines + 1) + 64);
        }
        offset += static_cast<std::uint64_t>(n);
    }
    FileVersion after;
    if (!versionOf(fd, after) || !(after == index.version_)) {
        return std::nullopt;
    }
    // Equal hashes stay in file order, so the first line with a code is met first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.offset < b.offset;
    });
    entries.shrink_to_fit();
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
