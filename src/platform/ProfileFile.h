#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A Windows profile (INI) file held in memory, with the rules of the platform's profile
// functions:
// - section and key names match without regard to ASCII case;
// - blanks around a value are dropped, and one pair of enclosing quotes is removed;
// - the first of duplicated sections or keys wins;
// - a missing key, or an integer key whose value is not a whole number, gives the
//   caller's default;
// - a write replaces only the line of its own key (or adds it at the end of its section,
//   or adds the section at the end of the file); every other line keeps its bytes.
// Malformed input never fails: a missing or unreadable file reads as empty, and lines that
// are neither a section header nor "key=value" are kept but never match. Only a regular
// file of at most platform::MaxProfileFileBytes is read; anything else reads as empty, and
// problem() says why.
class ProfileFile {
public:
    ProfileFile() = default;
    // Reads the file at path (a local path); a missing or unreadable file gives an empty one.
    explicit ProfileFile(std::string path);

    // Why the file at path could not be read ("<path>: <reason>"); empty when it was read
    // or does not exist.
    const std::string& problem() const { return problem_; }

    static ProfileFile fromBytes(std::string_view bytes);

    const std::string& path() const { return path_; }

    bool sectionExists(std::string_view section) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    int readInteger(std::string_view section, std::string_view key, int fallback) const;

    // Sets key=value in memory so that readString gives value back: a value that begins or
    // ends with a blank, or that is enclosed in quotes, is written inside one more pair of
    // quotes; any other value is written as given. A value may carry line breaks after its
    // first line (they are written as given; only the first line is read back).
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Removes the line of key in section (the first one, as readers see it); every other
    // line keeps its bytes, the section header included. False when there was no such key.
    bool deleteKey(std::string_view section, std::string_view key);

    std::string toBytes() const;

    // Writes the whole content to path_ through a temporary file in the same folder that
    // is renamed over the old file, so a failed write never leaves a half-written file.
    // Returns false (the old file untouched) when anything fails, and when the file could
    // not be read (problem() not empty): its keys would be lost.
    bool save() const;

private:
    struct Line {
        std::string text;
        std::string eol; // "\r\n", "\n" or "" for a last line without terminator
    };

    std::optional<std::size_t> findSection(std::string_view section) const;
    // Position of the key's line inside the section that starts at header, if any.
    std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const;

    std::string path_;
    std::string problem_;
    std::vector<Line> lines_;
};

// Whole-number text as the profile readers accept it: optional sign and decimal digits,
// or "$"/"0x" followed by hexadecimal digits, within 32 bits. Anything else: nullopt.
std::optional<int> parseProfileInteger(std::string_view text);

// One-shot helpers over a file on disk.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback);
int ReadProfileInteger(const std::string& path, std::string_view section, std::string_view key,
                       int fallback);
// Reads, changes one key and saves; false when the file could not be written.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Writes bytes to path through a temporary file in the same folder renamed over the
// target. On any failure the target keeps its old content and false is returned. A
// replaced file keeps its mode (and its owner, where the process may set it); a new one
// gets 0666 less the umask, as open() would give it. maskMode, when not -1, narrows the
// result further (0600 for a file holding a password, whatever it was before).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, int maskMode = -1);
