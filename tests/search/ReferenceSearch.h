#pragma once

#include <string>

// The line rules written out plainly, one line at a time: the reference that the fast
// scan and the index must agree with byte for byte.
inline std::string referenceSearch(const std::string& file, const std::string& code) {
    std::string content = file.substr(0, file.find('\x1a'));
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t cr = content.find('\r', pos);
        const std::string line =
            content.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos);
        if (!code.empty() && line.find(code) != std::string::npos &&
            line.find(';') != std::string::npos && line.substr(0, line.find(';')) == code) {
            return line + ";";
        }
        if (cr == std::string::npos) {
            break;
        }
        pos = cr + 1;
        if (pos < content.size() && content[pos] == '\n') {
            ++pos;
        }
    }
    return {};
}

// A random table over the bytes that the line rules care about; withEndOfFile adds
// byte 26 and the bare LF.
template <typename Random>
std::string randomTable(Random& random, int maxLength, bool withEndOfFile) {
    const char alphabet[] = {'1', '2', '3', ';', ';', '\r', '\n', 'x', '\x1a', ' '};
    std::string table;
    const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength));
    for (int i = 0; i < length; ++i) {
        table.push_back(alphabet[random() % (withEndOfFile ? 10 : 8)]);
    }
    return table;
}
