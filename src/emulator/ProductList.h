#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brevindo {

// The product file in memory: its lines, each "code;description;price;note;" in
// Windows-1252, kept exactly as stored, and the automatic reply built from them.
class ProductList {
public:
    // Splits a file's text into lines: CR LF, a bare LF or a bare CR ends a line, and a NUL
    // ends the text. A last line without an end still counts; a final line end adds no empty
    // line; empty lines inside the text are kept.
    static std::vector<std::string> SplitLines(std::string_view text);

    // The largest product file that is loaded: the list keeps it whole, and a real one
    // holds well under a million products.
    static constexpr qint64 MaxFileBytes = qint64{256} << 20;

    // Replaces the list with the lines of the file; false (and an empty list) when the file
    // cannot be read, is not a regular file (a FIFO would wait for ever for a writer, a
    // device never ends), or is larger than MaxFileBytes.
    bool LoadFromFile(const QString& path);
    void LoadText(std::string_view text);
    void Clear();

    // The reply to a search request "slot;code". The prefix is the text up to and including
    // the first ";" (empty when there is none) and the code is the rest. The reply is the
    // prefix followed by the first line whose first field (the text before its first ";")
    // equals the code exactly, or prefix + code + ";;;;" when no line has that code. A line
    // without ";" has no first field and matches no code.
    std::string AutomaticReply(std::string_view request) const;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    // First field -> index of the first line with it, so a request costs one look-up.
    std::unordered_map<std::string, std::size_t> firstLineByCode_;
};

} // namespace brevindo
