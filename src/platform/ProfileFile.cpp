/*
 * Keeps an INI file as a list of lines, each with its own line ending, so that edits leave
 * comments, order and untouched lines as they were. The constructor or fromBytes fills the list;
 * lookups find the section header first and then the key below it. Writes and deletes change only
 * the list in memory until save replaces the file in one step. A failed read leaves a problem text
 * that blocks save. The free functions at the end open the file anew on each call.
 */
#include "platform/ProfileFile.h"

#include "platform/ProgramFolder.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// CR and LF are trimmed too, because a last line without LF can still end in a CR.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Folds only A to Z, so accented Windows-1252 letters match only in the same case, whatever the
// locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The section name of a header line "[name]", or nullopt for any other line.
std::optional<std::string_view> headerName(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') {
        return std::nullopt;
    }
    // Text behind the first "]" is ignored: "[ Net ] x" names the section "Net".
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(t.substr(1, close - 1));
}

// The key of an entry line "key=value", or nullopt (comments start with ";").
std::optional<std::string_view> entryKey(std::string_view line) {
    // A ";" starts a comment only at the front of a line; later in the line it belongs to the key
    // or value.
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') {
        return std::nullopt;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(t.substr(0, eq));
}

// Expects a line that entryKey accepted, so "=" is present. The split is at the first one: "a=b=c"
// has the value "b=c". One pair of matching quotes is removed, and a lone quote character stays
// because of the size check.
std::string_view entryValue(std::string_view line) {
    std::string_view v = trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// The value as a line holds it so that the reader gives value back: the reader drops blanks
// around a value and then one pair of enclosing quotes, so a value that begins or ends with a
// blank, or that is itself enclosed in quotes, is written inside one more pair of quotes.
// Only the value's first line is read back; a line break after it is written as it stands.
std::string valueForReader(std::string_view value) {
    const std::size_t lineEnd = value.find_first_of("\r\n");
    const std::string_view first = value.substr(0, lineEnd);
    const std::string_view rest =
        lineEnd == std::string_view::npos ? std::string_view() : value.substr(lineEnd);
    const bool blankAround = !first.empty() && (isBlank(first.front()) || isBlank(first.back()));
    const bool quoted = first.size() >= 2 && (first.front() == '"' || first.front() == '\'') &&
                        first.back() == first.front();
    if (!blankAround && !quoted) {
        return std::string(value);
    }
    // The value 'a' with its single quotes is written as "'a'"; the reader strips the outer pair
    // and gives 'a' back.
    return "\"" + std::string(first) + "\"" + std::string(rest);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lower(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

// Accepts an optional sign, then decimal digits or hexadecimal ones after "$" or "0x". The whole
// trimmed text must fit this form: "-$10" gives -16, while "12a", "$" and "0x" give nullopt.
std::optional<int> parseProfileInteger(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && lower(text[1]) == 'x') {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : text) {
        const int d = base == 16 ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * base + d;
        // Checking after every digit keeps value far below the range of long long, however long
        // the text is. The decimal limit is one above INT_MAX so that "-2147483648" can pass;
        // without a minus sign that number is refused further down.
        if (value > (base == 16 ? 0xFFFFFFFFLL : static_cast<long long>(INT_MAX) + 1)) {
            return std::nullopt;
        }
    }
    if (base == 16) {
        // Hexadecimal spells the 32-bit pattern, as the platform's integer reader does.
        // The sign negates the pattern in unsigned arithmetic: "-0x80000000" is INT_MIN
        // again, where negating the int would overflow.
        const auto bits = static_cast<unsigned int>(value);
        // "$FFFFFFFF" becomes -1, and so does "-$1".
        return static_cast<int>(negative ? 0u - bits : bits);
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    if (value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
    platform::FileBytes read = platform::ReadRegularFile(path_, platform::MaxProfileFileBytes);
    if (!read.bytes) {
        // A missing file is no problem: it reads as empty, and save may then create it. Any other
        // failure is kept, and it stops save from overwriting the file.
        if (read.failure != platform::RegularFile::Failure::Missing) {
            problem_ = std::move(read.problem);
        }
        return;
    }
    ProfileFile parsed = fromBytes(*read.bytes);
    // Only the lines are taken over, so path_ keeps the path that save needs.
    lines_ = std::move(parsed.lines_);
}

// Splits at LF and records for each line whether CR LF or LF ended it: "a\r\nb" gives "a" with CR
// LF and "b" with an empty ending. After parsing, only the last line can have an empty ending.
ProfileFile ProfileFile::fromBytes(std::string_view bytes) {
    ProfileFile file;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            file.lines_.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        // The test lf > start keeps the look-back inside the current line, and inside the buffer
        // when the first byte is an LF.
        const bool crlf = lf > start && bytes[lf - 1] == '\r';
        const std::size_t end = crlf ? lf - 1 : lf;
        file.lines_.push_back(
            {std::string(bytes.substr(start, end - start)), crlf ? "\r\n" : "\n"});
        start = lf + 1;
    }
    return file;
}

// The first matching header wins, so a second section of the same name further down is not
// searched.
std::optional<std::size_t> ProfileFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i].text);
        if (name && sameName(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

// Stops at the next header, so a key of the same name in a later section is not found. Of
// duplicate keys the first counts. The index is valid only until a line is inserted or erased.
std::optional<std::size_t> ProfileFile::findKey(std::size_t header, std::string_view key) const {
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        if (headerName(lines_[i].text)) {
            break;
        }
        const auto name = entryKey(lines_[i].text);
        if (name && sameName(*name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

bool ProfileFile::sectionExists(std::string_view section) const {
    return findSection(section).has_value();
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    const auto header = findSection(section);
    if (!header) {
        return std::string(fallback);
    }
    const auto line = findKey(*header, key);
    if (!line) {
        return std::string(fallback);
    }
    // A key that is present with nothing after "=" gives "", not the fallback.
    return std::string(entryValue(lines_[*line].text));
}

int ProfileFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto header = findSection(section);
    if (!header) {
        return fallback;
    }
    const auto line = findKey(*header, key);
    if (!line) {
        return fallback;
    }
    // A value that is not a whole number in the accepted forms, such as "12 kg", also gives the
    // fallback.
    return parseProfileInteger(entryValue(lines_[*line].text)).value_or(fallback);
}

// Replaces the line of an existing key, inserts a new key into an existing section, or appends
// section and key at the end. The change reaches the disk only through save.
void ProfileFile::writeString(std::string_view section, std::string_view key,
                              std::string_view value) {
    std::string entry = std::string(key) + "=" + valueForReader(value);
    const auto header = findSection(section);
    if (!header) {
        // Without an ending on the old last line, the new header would be joined to it in toBytes.
        if (!lines_.empty() && lines_.back().eol.empty()) {
            lines_.back().eol = "\r\n";
        }
        lines_.push_back({"[" + std::string(section) + "]", "\r\n"});
        lines_.push_back({std::move(entry), "\r\n"});
        return;
    }
    if (const auto line = findKey(*header, key)) {
        // The whole line is replaced, so the key takes the caller's spelling and blanks around the
        // old "=" are gone.
        lines_[*line].text = std::move(entry);
        if (lines_[*line].eol.empty()) {
            lines_[*line].eol = "\r\n";
        }
        return;
    }
    // A new key goes right after the section's last non-blank line.
    std::size_t last = *header;
    // For "[A]", "x=1", an empty line and "[B]", last ends at "x=1", so the new key lands before
    // the empty line that separates the sections. Comment lines count as non-blank, and a section
    // without entries keeps last at its header.
    for (std::size_t i = *header + 1; i < lines_.size() && !headerName(lines_[i].text); ++i) {
        if (!trim(lines_[i].text).empty()) {
            last = i;
        }
    }
    if (lines_[last].eol.empty()) {
        lines_[last].eol = "\r\n";
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1),
                  {std::move(entry), "\r\n"});
}

// Removes only the first match; a duplicate further down in the section would be the one found
// next. False means there was nothing to remove.
bool ProfileFile::deleteKey(std::string_view section, std::string_view key) {
    const auto header = findSection(section);
    if (!header) {
        return false;
    }
    const auto line = findKey(*header, key);
    if (!line) {
        return false;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

// Joining each text with its recorded ending gives an unedited file back byte for byte.
std::string ProfileFile::toBytes() const {
    std::string bytes;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.eol;
    }
    return bytes;
}

bool ProfileFile::save() const {
    // Saving what could not be read would replace the file's keys with the few set here.
    if (!problem_.empty()) {
        return false;
    }
    return WriteFileAtomically(path_, toBytes());
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    return ProfileFile(path).readString(section, key, fallback);
}

int ReadProfileInteger(const std::string& path, std::string_view section, std::string_view key,
                       int fallback) {
    return ProfileFile(path).readInteger(section, key, fallback);
}

// Loads the whole file, changes one entry and writes everything back; false also covers a file
// that exists but could not be read.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    ProfileFile file(path);
    file.writeString(section, key, value);
    return file.save();
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old content or the new, not a half-written file. Being in the same folder keeps the
// rename within one file system. After any failed step the target is left as it was.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, int maskMode) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take fewer bytes than asked, so done advances by what was accepted. An
        // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
        // running forever.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            done += static_cast<std::size_t>(n);
        }
    }
    // A replaced file keeps its mode and, where allowed (root), its owner; a new file takes
    // the mode that open() would give it under the umask (mkstemp made it 0600), unless
    // the caller asked for a narrower one.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // The owner is changed before the mode, because a change of owner can clear the
            // set-user-ID and set-group-ID bits.
            [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
    } else {
        mode = static_cast<mode_t>(platform::NewFileMode());
    }
    // A negative maskMode leaves the mode alone; otherwise it can only take bits away: 0644 with
    // mask 0600 becomes 0600.
    if (maskMode >= 0) {
        mode &= static_cast<mode_t>(maskMode);
    }
    ok = ok && ::fchmod(fd, mode) == 0;
    // The data is forced to disk before the rename, so that after a crash the name does not point
    // to content that was never stored.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when an earlier
    // step failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}
