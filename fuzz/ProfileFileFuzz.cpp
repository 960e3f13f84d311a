// The profile-file reader and writer: read, write one key, read again; every other key
// reads as before, and the written key reads as a file holding only that key would.
// Input: content NUL section NUL key NUL value.

#include "FuzzSupport.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// A name that a line can carry: not empty, no line break, no surrounding blanks, and none
// of the characters that end it in its line.
bool UsableName(std::string_view name, std::string_view forbidden) {
    return !name.empty() && Trim(name) == name && name.find_first_of(forbidden) == name.npos &&
           name.front() != ';' && name.front() != '[';
}

// Every section and key name the content may hold, read loosely: extra names only add
// reads that must not change.
void CollectNames(std::string_view content, std::vector<std::string>& sections,
                  std::vector<std::string>& keys) {
    std::size_t start = 0;
    while (start <= content.size() && sections.size() < 24 && keys.size() < 24) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == content.npos) {
            end = content.size();
        }
        const std::string_view line = Trim(content.substr(start, end - start));
        if (!line.empty() && line.front() == '[' && line.find(']') != line.npos) {
            sections.emplace_back(Trim(line.substr(1, line.find(']') - 1)));
        } else if (line.find('=') != line.npos) {
            keys.emplace_back(Trim(line.substr(0, line.find('='))));
        }
        start = end + 1;
    }
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

constexpr std::string_view Missing = "\x01missing";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzz::Split(fuzz::Bytes(data, size), 4);
    const std::string_view content = parts[0];
    const std::string_view section = parts[1].empty() ? "S" : parts[1];
    const std::string_view key = parts[2].empty() ? "K" : parts[2];
    const std::string_view value = parts[3];
    // A value with a line break writes lines of its own, which may hold any key.
    if (!UsableName(section, "\r\n]") || !UsableName(key, "\r\n=") ||
        value.find_first_of("\r\n") != value.npos) {
        return 0;
    }

    const ProfileFile before = ProfileFile::fromBytes(content);
    FUZZ_CHECK(before.toBytes() == content);

    std::vector<std::string> sections{std::string(section)};
    std::vector<std::string> keys{std::string(key)};
    CollectNames(content, sections, keys);
    std::vector<std::pair<std::string, int>> reads;
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            reads.emplace_back(before.readString(s, k, Missing), before.readInteger(s, k, -7));
        }
    }

    ProfileFile written = ProfileFile::fromBytes(content);
    written.writeString(section, key, value);
    const ProfileFile after = ProfileFile::fromBytes(written.toBytes());
    FUZZ_CHECK(after.sectionExists(section));
    // The writer quotes a value that the reader would trim or unquote: it reads back whole.
    FUZZ_CHECK(after.readString(section, key, Missing) == value);

    std::size_t r = 0;
    for (const std::string& s : sections) {
        for (const std::string& k : keys) {
            const auto& [text, number] = reads[r++];
            if (SameName(s, section) && SameName(k, key)) {
                continue;
            }
            FUZZ_CHECK(after.readString(s, k, Missing) == text);
            FUZZ_CHECK(after.readInteger(s, k, -7) == number);
        }
    }
    return 0;
}
