#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// The grid holds at most this many columns (its column counter is 8 bits wide); fields
// past the 255th of a line are dropped.
inline constexpr std::size_t MaxGridColumns = 255;

// Splits bytes that arrive in pieces into lines: a line ends at CR LF, at a bare LF or at a
// bare CR, also when the CR and the LF of a pair arrive in different pieces; a line end at
// the very end opens no further line, so "a\r\nb\r\n" and "a\r\nb" both hold two lines and
// no bytes hold none. Only a line that spans two pieces is copied, into the splitter.
class LineSplitter {
public:
    // Calls line(text) for each line that piece completes, in order, until line returns
    // false; false then.
    bool Feed(std::string_view piece, const std::function<bool(std::string_view)>& line);
    // The last line, when the bytes did not end with a line end.
    bool Finish(const std::function<bool(std::string_view)>& line);

private:
    std::string carry_; // the start of a line that the next piece goes on with
    bool afterCr_ = false;
};

// A product table file as the viewer reads it: twice, a piece at a time, never whole. The
// first pass counts the lines and checks the limits; the second hands the lines over one by
// one. Only a regular file is read (platform/RegularFile.h).
class TableFile {
public:
    // The largest table the viewer loads, and the most lines: a real table of a shop holds
    // well under a million products, and the grid costs about the table's size.
    static constexpr std::size_t MaxBytes = std::size_t{256} << 20;
    static constexpr std::size_t MaxLines = std::size_t{1} << 22;

    enum class Refusal { None, Unreadable, TooLarge, TooManyLines };

    struct Count {
        std::size_t lines = 0;
        std::string firstLine;
        Refusal refusal = Refusal::None;
        std::string problem; // "<path>: <reason>" when Unreadable
    };

    // The lines of the file at localPath as ForEachLine splits them, and its first line;
    // refused past MaxBytes or MaxLines (without counting further), or when it cannot be
    // read.
    static Count CountLines(const std::string& localPath);

    // Calls line(text) for each line of the file, in order, until it returns false or
    // maxLines lines have been given. False when the file could not be read.
    static bool ForEachLine(const std::string& localPath, std::size_t maxLines,
                            const std::function<bool(std::string_view)>& line);
};

// The suffix put after every line of a load: "" when the first line ends with ";", ";"
// otherwise, so that every line's last field is closed.
std::string_view SuffixFor(std::string_view firstLine);

// The fields of line followed by suffix: split at ";", a final ";" closes the last field
// and non-empty text after the last ";" is one more field. So "" gives no field, ";" one
// empty field, and "a;b" + ";" the same two fields as "a;b". At most MaxGridColumns fields;
// the rest are dropped.
std::vector<std::string_view> SplitFields(std::string_view line, std::string_view suffix);

} // namespace search
