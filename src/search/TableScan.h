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

// A line's first field never holds ";" nor a CR, and no line holds byte 26: a code with
// one of them (like the empty code) matches no line.
bool CodeCanMatch(std::string_view code);

// Scans the open file fd from its first byte (whatever its file position) for the first
// line whose first field equals code; the answer is that line followed by ";", or empty
// when there is none or a read fails. code must satisfy CodeCanMatch.
std::string ScanTable(int fd, std::string_view code, std::size_t bufferSize);

// Reads the line that starts at offset of fd, up to its CR, byte 26 or the end of the
// file, into line. False on a read error.
bool ReadLineAt(int fd, long long offset, std::string& line);

} // namespace search::table
