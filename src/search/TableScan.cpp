#include "search/TableScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>
#include <vector>

namespace search::table {
namespace {

constexpr std::size_t NoEnd = static_cast<std::size_t>(-1);

// Every search runs on the thread that serves the terminals: one scan buffer per thread,
// reused, spares an allocation and its page faults on every search.
std::vector<char>& scanBuffer(std::size_t size) {
    thread_local std::vector<char> buffer;
    if (buffer.size() != size) {
        buffer.assign(size, 0);
        buffer.shrink_to_fit();
    }
    return buffer;
}

// Reads up to count bytes at offset; 0 at the end, -1 on an error.
ssize_t readAt(int fd, char* into, std::size_t count, long long offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// First occurrence of needle (at least 2 bytes, none of them 26) in [data, data + size)
// that lies before the data's first byte 26, or nullptr; when a byte 26 stopped the
// search, its position goes to endOfFile. Candidates are the places where both the
// needle's first byte and its byte k match, tested 16 places at a time, in the same pass
// that looks for byte 26; k is the byte before the last one, because the last is the ";"
// that every line holds at the same distance from its start, while the code's own last
// digit is rare there.
const char* findNeedle(const char* data, std::size_t size, std::string_view needle,
                       std::size_t& endOfFile) {
    const std::size_t n = needle.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const std::size_t k = n - 2;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i atK = _mm_set1_epi8(needle[k]);
    const __m128i eof = _mm_set1_epi8(EndOfFile);
    for (; i + k + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k));
        const auto eofMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, eof)));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, atK))));
        if (eofMask != 0) {
            mask &= (eofMask & (0u - eofMask)) - 1; // only the places before the byte 26
        }
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (at + n <= size && std::memcmp(data + at, needle.data(), n) == 0) {
                return data + at;
            }
            mask &= mask - 1;
        }
        if (eofMask != 0) {
            endOfFile = i + static_cast<std::size_t>(__builtin_ctz(eofMask));
            return nullptr;
        }
    }
#endif
    // The last few bytes (or, without SSE2, all of them).
    std::size_t rest = size - i;
    if (const void* end = std::memchr(data + i, EndOfFile, rest)) {
        endOfFile = static_cast<std::size_t>(static_cast<const char*>(end) - data);
        rest = endOfFile - i;
    }
    if (rest == 0) {
        return nullptr;
    }
    return static_cast<const char*>(::memmem(data + i, rest, needle.data(), n));
}

// Whether a line begins at offset q of data, given the byte before the data's start
// (before = -2 at the start of the file). A line begins at the start of the file, after
// a CR, or after the LF that directly follows a CR; the LF after a CR is part of the
// line end, so no line begins on it.
bool lineStartsAt(const char* data, std::size_t q, int beforeMinus1, int beforeMinus2) {
    const int prev = q >= 1 ? static_cast<unsigned char>(data[q - 1]) : beforeMinus1;
    const int prev2 =
        q >= 2 ? static_cast<unsigned char>(data[q - 2]) : (q == 1 ? beforeMinus1 : beforeMinus2);
    if (prev == -2) {
        return true; // start of the file
    }
    if (prev == CR) {
        return data[q] != LF;
    }
    return prev == LF && prev2 == CR;
}

// End of the line text in [from, to): its CR or byte 26, or to.
const char* lineEnd(const char* from, const char* to) {
    if (const void* cr = std::memchr(from, CR, static_cast<std::size_t>(to - from))) {
        to = static_cast<const char*>(cr);
    }
    if (const void* eof = std::memchr(from, EndOfFile, static_cast<std::size_t>(to - from))) {
        to = static_cast<const char*>(eof);
    }
    return to;
}

// The table's bytes, read chunk by chunk into one buffer. Byte 26 is left to the callers,
// which look for it in the same pass as for what they search.
class TableReader {
public:
    TableReader(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {}

    char* data() { return buffer_.data(); }
    std::size_t filled() const { return filled_; }
    bool atEnd() const { return atEnd_; }

    // Reads the next bytes into the buffer from offset at on; false on a read error.
    bool fill(std::size_t at) {
        const ssize_t n = readAt(fd_, buffer_.data() + at, buffer_.size() - at, offset_);
        if (n < 0) {
            return false;
        }
        offset_ += n;
        atEnd_ = n == 0;
        filled_ = at + static_cast<std::size_t>(n);
        return true;
    }

private:
    int fd_;
    std::vector<char>& buffer_;
    long long offset_ = 0;
    std::size_t filled_ = 0;
    bool atEnd_ = false;
};

// The answer for the line that starts at offset from of the buffer: the line up to its
// CR, its byte 26 or the end of the table, however many chunks it spans, followed by
// ";". A line past MaxLineBytes is not read on.
ScanResult LineFrom(TableReader& reader, std::size_t from) {
    ScanResult result;
    std::string& answer = result.answer;
    for (;;) {
        const char* data = reader.data();
        const char* end = data + reader.filled();
        const char* stop = lineEnd(data + from, end);
        if (answer.size() + static_cast<std::size_t>(stop - (data + from)) > MaxLineBytes) {
            return {ScanResult::Status::LineTooLong, {}, 0};
        }
        answer.append(data + from, stop);
        if (stop != end || reader.atEnd()) {
            break;
        }
        if (!reader.fill(0)) {
            return {ScanResult::Status::ReadFailed, {}, errno};
        }
        from = 0;
    }
    answer += ';';
    return result;
}

} // namespace

bool CodeCanMatch(std::string_view code) {
    return !code.empty() && code.size() < MaxLineBytes &&
           code.find_first_of(std::string_view("\r;\x1a", 3)) == std::string_view::npos;
}

ScanResult ScanTable(int fd, std::string_view code, std::size_t bufferSize) {
    // A matching line starts with code followed by ";" at a line start.
    const std::string pattern = std::string(code) + ';';
    const std::size_t keep = pattern.size() - 1;
    TableReader reader(fd, scanBuffer(std::max(bufferSize, pattern.size() * 2)));
    const char* data = reader.data();

    // The two bytes before data[0] in the file; -2 stands for "before the file".
    int before1 = -2;
    int before2 = -2;
    std::size_t filled = 0;
    while (!reader.atEnd()) {
        if (!reader.fill(filled)) {
            return {ScanResult::Status::ReadFailed, {}, errno};
        }
        filled = reader.filled();
        std::size_t from = 0;
        while (from + pattern.size() <= filled) {
            std::size_t endOfFile = NoEnd;
            const char* hit = findNeedle(data + from, filled - from, pattern, endOfFile);
            if (hit == nullptr) {
                if (endOfFile != NoEnd) {
                    return {};
                }
                break;
            }
            const auto q = static_cast<std::size_t>(hit - data);
            if (lineStartsAt(data, q, before1, before2)) {
                return LineFrom(reader, q);
            }
            from = q + 1;
        }
        // Keep the tail that a match could start in, with the two bytes before it. A byte
        // 26 in the tail is found when the tail is searched again with the next chunk.
        const std::size_t tail = std::min(keep, filled);
        const std::size_t tailStart = filled - tail;
        if (tailStart >= 2) {
            before2 = static_cast<unsigned char>(data[tailStart - 2]);
            before1 = static_cast<unsigned char>(data[tailStart - 1]);
        } else if (tailStart == 1) {
            before2 = before1;
            before1 = static_cast<unsigned char>(data[0]);
        }
        std::memmove(reader.data(), data + tailStart, tail);
        filled = tail;
    }
    return {};
}

ScanResult::Status ReadLineAt(int fd, long long offset, std::string& line, int& error) {
    line.clear();
    // Most lines fit the first read; a longer one is read on in larger steps.
    char chunk[4096];
    std::size_t want = 256;
    for (;;) {
        const ssize_t n = readAt(fd, chunk, want, offset);
        if (n < 0) {
            error = errno;
            return ScanResult::Status::ReadFailed;
        }
        const char* end = chunk + n;
        const char* stop = lineEnd(chunk, end);
        if (line.size() + static_cast<std::size_t>(stop - chunk) > MaxLineBytes) {
            line.append(chunk, MaxLineBytes - line.size());
            return ScanResult::Status::LineTooLong;
        }
        line.append(static_cast<const char*>(chunk), stop);
        if (stop != end || n == 0) {
            return ScanResult::Status::Answered;
        }
        offset += n;
        want = sizeof chunk;
    }
}

} // namespace search::table
