/*
 * Keeps the product file as lines with an index from code to line, and answers requests from the
 * two. LoadFromFile() checks and reads the file, LoadText() splits and indexes it, and
 * AutomaticReply() only looks up. The index holds positions in lines_, so both must be replaced
 * together.
 */
#include "ProductList.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevindo {

std::vector<std::string> ProductList::SplitLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end;
        // One CR and then one LF are taken at most, so CR LF is a single end while LF LF is two,
        // with an empty line between.
        if (start < text.size() && text[start] == '\r') {
            ++start;
        }
        if (start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

bool ProductList::LoadFromFile(const QString& path) {
    Clear();
    const QByteArray name = QFile::encodeName(path);
    // The path is looked at before it is opened (a device is never opened), and the opened
    // file again, in case the path was replaced meanwhile; O_NONBLOCK keeps a FIFO that
    // turns up between the two from blocking the open.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // The flags are read so that only O_NONBLOCK is taken off again before reading.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxFileBytes ||
        flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    QFile file;
    // Once open, the QFile closes fd on every return; until then each failing path has to.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // One byte past the checked size tells a file that grew since the check.
    const QByteArray bytes = file.read(static_cast<qint64>(info.st_size) + 1);
    // Only growth is refused: a file that shrank is loaded with what was read.
    if (file.error() != QFileDevice::NoError || bytes.size() > info.st_size) {
        return false;
    }
    LoadText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

void ProductList::LoadText(std::string_view text) {
    lines_ = SplitLines(text);
    firstLineByCode_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::size_t separator = lines_[i].find(';');
        if (separator != std::string::npos) {
            // emplace() leaves an existing entry alone, so of two lines with the same code the
            // first one answers.
            firstLineByCode_.emplace(lines_[i].substr(0, separator), i);
        }
    }
}

void ProductList::Clear() {
    lines_.clear();
    firstLineByCode_.clear();
}

std::string ProductList::AutomaticReply(std::string_view request) const {
    const std::size_t separator = request.find(';');
    const std::string_view prefix =
        separator == std::string_view::npos ? std::string_view{} : request.substr(0, separator + 1);
    const std::string_view code = request.substr(prefix.size());
    const auto found = firstLineByCode_.find(std::string(code));
    if (found == firstLineByCode_.end()) {
        // For 05;789 without such a line the reply is 05;789;;;; which is the code and three empty
        // fields.
        return std::string(prefix) + std::string(code) + ";;;;";
    }
    return std::string(prefix) + lines_[found->second];
}

} // namespace brevindo
