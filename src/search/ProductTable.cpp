#include "search/ProductTable.h"

#include "platform/ProgramFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace search {
namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char EndOfFile = 26;
// Large enough that a read call costs little beside the scan, small enough to stay in
// the cache and to be reused between searches.
constexpr std::size_t DefaultBufferSize = 1 << 20;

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

    // Reads up to count bytes; 0 at the end, -1 on an error.
    ssize_t read(char* into, std::size_t count) {
        for (;;) {
            const ssize_t n = ::read(fd_, into, count);
            if (n >= 0 || errno != EINTR) {
                return n;
            }
        }
    }

private:
    int fd_;
};

// First occurrence of needle in [data, data + size), or nullptr. Candidates are the
// places where both the needle's first byte and its byte k match, tested 16 places at a
// time; k is the byte before the last one, because the last is the ";" that every line
// holds at the same distance from its start, while the code's own last digit is rare there.
const char* findNeedle(const char* data, std::size_t size, std::string_view needle) {
    const std::size_t n = needle.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    if (n >= 3) {
        const std::size_t k = n - 2;
        const __m128i first = _mm_set1_epi8(needle[0]);
        const __m128i atK = _mm_set1_epi8(needle[k]);
        for (; i + k + 16 <= size; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, atK))));
            while (mask != 0) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
                if (at + n <= size && std::memcmp(data + at, needle.data(), n) == 0) {
                    return data + at;
                }
                mask &= mask - 1;
            }
        }
    }
#endif
    if (i >= size) {
        return nullptr;
    }
    return static_cast<const char*>(::memmem(data + i, size - i, needle.data(), n));
}

// Whether a line begins at offset q of data, given the byte before the data's start
// (before = -1 at the start of the file). A line begins at the start of the file, after
// a CR, or after the LF that directly follows a CR; the LF after a CR is part of the
// line end, so no line begins on it.
bool lineStartsAt(const char* data, std::size_t q, int beforeMinus1, int beforeMinus2) {
    const int prev = q >= 1 ? static_cast<unsigned char>(data[q - 1]) : beforeMinus1;
    const int prev2 = q >= 2 ? static_cast<unsigned char>(data[q - 2]) : (q == 1 ? beforeMinus1 : beforeMinus2);
    if (prev == -2) {
        return true; // start of the file
    }
    if (prev == CR) {
        return data[q] != LF;
    }
    return prev == LF && prev2 == CR;
}

// The table's bytes, read chunk by chunk into one buffer; the content ends at the file's
// end or at its first byte 26.
class TableReader {
public:
    TableReader(InputFile& file, std::vector<char>& buffer) : file_(file), buffer_(buffer) {}

    char* data() { return buffer_.data(); }
    std::size_t filled() const { return filled_; }
    bool atEnd() const { return atEnd_; }

    // Reads the next bytes into the buffer from offset at on; false on a read error.
    bool fill(std::size_t at) {
        const ssize_t n = file_.read(buffer_.data() + at, buffer_.size() - at);
        if (n < 0) {
            return false;
        }
        atEnd_ = n == 0;
        filled_ = at + static_cast<std::size_t>(n);
        if (const void* eof = std::memchr(buffer_.data() + at, EndOfFile, filled_ - at)) {
            filled_ = static_cast<std::size_t>(static_cast<const char*>(eof) - buffer_.data());
            atEnd_ = true;
        }
        return true;
    }

private:
    InputFile& file_;
    std::vector<char>& buffer_;
    std::size_t filled_ = 0;
    bool atEnd_ = false;
};

// The answer for the line that starts at offset from of the buffer: the line up to its
// CR or the end of the table, however many chunks it spans, followed by ";". Empty on a
// read error.
std::string LineFrom(TableReader& reader, std::size_t from) {
    std::string answer;
    for (;;) {
        const char* data = reader.data();
        const void* cr = std::memchr(data + from, CR, reader.filled() - from);
        if (cr != nullptr) {
            answer.append(data + from, static_cast<const char*>(cr));
            break;
        }
        answer.append(data + from, data + reader.filled());
        if (reader.atEnd()) {
            break;
        }
        if (!reader.fill(0)) {
            return {};
        }
        from = 0;
    }
    answer += ';';
    return answer;
}

} // namespace

std::string PesquisaTexto(const std::string& path, std::string_view code) {
    return PesquisaTexto(path, code, DefaultBufferSize);
}

std::string PesquisaTexto(const std::string& path, std::string_view code, std::size_t bufferSize) {
    if (!platform::FileExists(path)) {
        return std::string(NotConfiguredAnswer);
    }
    // A line's first field never holds ";" nor a CR, and no line holds byte 26: such a
    // code (like the empty one) cannot match, and the quick test never passes for it.
    if (code.empty() || code.find_first_of(std::string_view("\r;\x1a", 3)) != std::string_view::npos) {
        return {};
    }
    InputFile file(path);
    if (!file.ok()) {
        return {};
    }
    // A matching line starts with code followed by ";" at a line start.
    const std::string pattern = std::string(code) + ';';
    const std::size_t keep = pattern.size() - 1;
    TableReader reader(file, scanBuffer(std::max(bufferSize, pattern.size() * 2)));
    const char* data = reader.data();

    // The two bytes before data[0] in the file; -2 stands for "before the file".
    int before1 = -2;
    int before2 = -2;
    std::size_t filled = 0;
    while (!reader.atEnd()) {
        if (!reader.fill(filled)) {
            return {};
        }
        filled = reader.filled();
        std::size_t from = 0;
        while (from + pattern.size() <= filled) {
            const char* hit = findNeedle(data + from, filled - from, pattern);
            if (hit == nullptr) {
                break;
            }
            const auto q = static_cast<std::size_t>(hit - data);
            if (lineStartsAt(data, q, before1, before2)) {
                return LineFrom(reader, q);
            }
            from = q + 1;
        }
        // Keep the tail that a match could start in, with the two bytes before it.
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

} // namespace search
