#include "search/TableLines.h"

#include "platform/RegularFile.h"

#include <algorithm>

namespace search {

TableLines::TableLines(std::string bytes) : bytes_(std::move(bytes)) {
    const std::size_t size = bytes_.size();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes_[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        bounds_.push_back({begin, i});
        if (c == '\r' && i + 1 < size && bytes_[i + 1] == '\n') {
            ++i;
        }
        begin = i + 1;
    }
    if (begin < size) {
        bounds_.push_back({begin, size});
    }
}

std::optional<TableLines> TableLines::Load(const std::string& localPath) {
    platform::FileBytes file = platform::ReadRegularFile(localPath, MaxBytes);
    if (!file.bytes) {
        return std::nullopt;
    }
    // Every line but the last ends at a CR, an LF or both: half their count (a CR LF
    // counts twice) is at most the lines, and at most twice as many are held.
    const std::string& bytes = *file.bytes;
    const auto ends = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; }));
    if (ends / 2 >= MaxLines) {
        return std::nullopt;
    }
    return TableLines(std::move(*file.bytes));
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
