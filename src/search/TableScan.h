#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The plain scan of the product table, and the line rules that the index shares with it:
// a line ends at CR, an LF right after a CR belongs to that line end, a bare LF stays in
// the line, and byte 26 ends the file.
namespace search::table {

inline constexpr char CR = 13;
inline constexpr char LF = 10;
inline constexpr char EndOfFile = 26;

// Large enough that a read call costs little beside the scan, small enough to stay in
// the cache and to be reused between searches.
inline constexpr std::size_t DefaultBufferSize = 1 << 20;

// The longest line that an answer is made of. A product a terminal can show takes a few
// dozen bytes; a longer line is a broken table (a file without line ends, or not a table
// at all), and holding it whole would cost its size.
inline constexpr std::size_t MaxLineBytes = std::size_t{64} << 10;

// A line's first field never holds ";" nor a CR, and no line holds byte 26: a code with
// one of them (like the empty code) matches no line. Nor does a code of MaxLineBytes or
// more, which could only match a line past the limit.
bool CodeCanMatch(std::string_view code);

// How a search of the table ended.
struct ScanResult {
    enum class Status {
        Answered,    // answer: the matching line followed by ";", or empty when none matched
        ReadFailed,  // a read failed (error: its errno)
        LineTooLong, // the first matching line is longer than MaxLineBytes
    };
    Status status = Status::Answered;
    std::string answer;
    int error = 0;
};

// Scans the open file fd from its first byte (whatever its file position) for the first
// line whose first field equals code. code must satisfy CodeCanMatch. Holds at most
// bufferSize bytes and the matching line (at most MaxLineBytes).
ScanResult ScanTable(int fd, std::string_view code, std::size_t bufferSize);

// Reads the line that starts at offset of fd, up to its CR, byte 26 or the end of the
// file, into line: Answered with line filled, or ReadFailed, or LineTooLong once the line
// passes MaxLineBytes (line then holds its first MaxLineBytes bytes).
ScanResult::Status ReadLineAt(int fd, long long offset, std::string& line, int& error);

} // namespace search::table
