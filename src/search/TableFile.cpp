#include "search/TableFile.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <unistd.h>

namespace search {
namespace {

// Bytes read at a time: large enough that a read costs little per byte, small enough to
// cost nothing beside the grid.
constexpr std::size_t PieceBytes = std::size_t{1} << 20;

// Reads the regular file at localPath a piece at a time into piece(bytes) until it returns
// false, at most maxBytes in all. file tells a failure to open or read.
bool ReadPieces(platform::RegularFile& file, std::size_t maxBytes,
                const std::function<bool(std::string_view)>& piece) {
    std::string buffer(PieceBytes, '\0');
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            file.fail(platform::RegularFile::Failure::System, errno);
            return false;
        }
        if (n == 0) {
            return true;
        }
        total += static_cast<std::size_t>(n);
        if (total > maxBytes) {
            file.fail(platform::RegularFile::Failure::TooLarge, 0, maxBytes);
            return false;
        }
        if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            return true;
        }
    }
}

} // namespace

bool LineSplitter::Feed(std::string_view piece, const std::function<bool(std::string_view)>& line) {
    std::size_t begin = 0;
    if (afterCr_ && !piece.empty()) {
        afterCr_ = false;
        if (piece.front() == '\n') {
            begin = 1; // the LF of a CR LF that the last piece ended with
        }
    }
    while (begin <= piece.size()) {
        const std::size_t end = piece.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) {
            carry_.append(piece.substr(begin));
            return true;
        }
        bool more = true;
        if (carry_.empty()) {
            more = line(piece.substr(begin, end - begin));
        } else {
            carry_.append(piece.substr(begin, end - begin));
            more = line(carry_);
            carry_.clear();
        }
        begin = end + 1;
        if (piece[end] == '\r') {
            if (begin == piece.size()) {
                afterCr_ = true;
            } else if (piece[begin] == '\n') {
                ++begin;
            }
        }
        if (!more) {
            return false;
        }
    }
    return true;
}

bool LineSplitter::Finish(const std::function<bool(std::string_view)>& line) {
    if (carry_.empty()) {
        return true;
    }
    const bool more = line(carry_);
    carry_.clear();
    return more;
}

TableFile::Count TableFile::CountLines(const std::string& localPath) {
    Count count;
    platform::RegularFile file(localPath);
    if (file.ok() && static_cast<std::size_t>(file.info().st_size) > MaxBytes) {
        count.refusal = Refusal::TooLarge;
        return count;
    }
    LineSplitter splitter;
    const auto counted = [&count](std::string_view text) {
        if (count.lines == 0) {
            count.firstLine = text;
        }
        return ++count.lines <= MaxLines;
    };
    const bool read = file.ok() && ReadPieces(file, MaxBytes, [&](std::string_view piece) {
                          return splitter.Feed(piece, counted);
                      });
    if (!read) {
        count.refusal = file.failure() == platform::RegularFile::Failure::TooLarge
                            ? Refusal::TooLarge
                            : Refusal::Unreadable;
        count.problem = file.problem();
        return count;
    }
    splitter.Finish(counted);
    if (count.lines > MaxLines) {
        count.refusal = Refusal::TooManyLines;
    }
    return count;
}

bool TableFile::ForEachLine(const std::string& localPath, std::size_t maxLines,
                            const std::function<bool(std::string_view)>& line) {
    platform::RegularFile file(localPath);
    std::size_t given = 0;
    const auto bounded = [&](std::string_view text) {
        if (given == maxLines) {
            return false;
        }
        ++given;
        return line(text);
    };
    LineSplitter splitter;
    bool more = true;
    const bool read = file.ok() && ReadPieces(file, MaxBytes, [&](std::string_view piece) {
                          more = splitter.Feed(piece, bounded);
                          return more;
                      });
    if (read && more) {
        splitter.Finish(bounded);
    }
    return read;
}

std::string_view SuffixFor(std::string_view firstLine) {
    return !firstLine.empty() && firstLine.back() == ';' ? std::string_view() : ";";
}

std::vector<std::string_view> SplitFields(std::string_view line, std::string_view suffix) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    while (fields.size() < MaxGridColumns) {
        const std::size_t semicolon = line.find(';', begin);
        if (semicolon == std::string_view::npos) {
            break;
        }
        fields.push_back(line.substr(begin, semicolon - begin));
        begin = semicolon + 1;
    }
    if (fields.size() < MaxGridColumns) {
        // What is left has no ";": a field of its own when it is not empty, and when the
        // suffix closes it (an empty rest closed by the suffix is one empty field).
        const std::string_view rest = line.substr(begin);
        if (!rest.empty() || !suffix.empty()) {
            fields.push_back(rest);
        }
    }
    return fields;
}

} // namespace search
