#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// The grid holds at most this many columns (its column counter is 8 bits wide); fields
// past the 255th of a line are dropped.
inline constexpr std::size_t MaxGridColumns = 255;

// A product table read into memory for the viewer: the file's bytes kept whole, plus the
// bounds of every line, so a million lines cost the file's size and 16 bytes a line.
// A line ends at CR LF, at a bare LF or at a bare CR; a line end at the very end of the
// bytes opens no further line, so "a\r\nb\r\n" and "a\r\nb" both hold two lines and empty
// bytes hold none. Bytes are Windows-1252 and kept as they are.
class TableLines {
public:
    TableLines() = default;
    explicit TableLines(std::string bytes);

    // The largest table the viewer loads, and the most lines: a real table of a shop holds
    // well under a million products; the viewer keeps the file whole and 16 bytes a line.
    static constexpr std::size_t MaxBytes = std::size_t{256} << 20;
    static constexpr std::size_t MaxLines = std::size_t{1} << 22;

    // The lines of the regular file at localPath; nothing when it cannot be read, is not
    // a regular file, or is past MaxBytes or MaxLines.
    static std::optional<TableLines> Load(const std::string& localPath);

    std::size_t size() const { return bounds_.size(); }
    bool empty() const { return bounds_.empty(); }
    std::string_view operator[](std::size_t n) const {
        return std::string_view(bytes_).substr(bounds_[n].begin, bounds_[n].end - bounds_[n].begin);
    }
    std::size_t byteCount() const { return bytes_.size(); }

private:
    struct Bounds {
        std::size_t begin;
        std::size_t end;
    };
    std::string bytes_;
    std::vector<Bounds> bounds_;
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
