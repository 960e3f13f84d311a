#include "search/TableLines.h"

#include <fstream>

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
    std::ifstream in(localPath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) {
        return std::nullopt;
    }
    return TableLines(std::move(bytes));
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
