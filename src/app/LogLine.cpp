/*
 * Turns an event's text into the bytes of one log line. OfEvent grades the text by its wording,
 * IsJournal tells whether a stream belongs to the journal, and Format takes both answers as
 * arguments, so they are needed before it. Apart from the compiled pattern in OfEvent, nothing is
 * kept between calls.
 */
#include "app/LogLine.h"

#include <QRegularExpression>
#include <cstdlib>
#include <sys/stat.h>

namespace logline {

std::string Format(Priority priority, const QString& text, bool journal, const QString& stamp) {
    std::string line;
    if (journal) {
        line = "<" + std::to_string(static_cast<int>(priority)) + ">";
    } else if (!stamp.isEmpty()) {
        line = stamp.toStdString() + " ";
    }
    // A line break inside would start a journal entry without the priority.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line += flat.toUtf8().toStdString();
    line += '\n';
    return line;
}

Priority OfEvent(const QString& line) {
    // Two digits, " - " and one run without blanks: "07 - HOST" is information, while "07 - HOST
    // refused" does not match and falls through to a warning.
    static const QRegularExpression accepted(QStringLiteral("^\\d\\d - \\S+$"));
    if (line.startsWith(QLatin1String("Disconnected: ")) || accepted.match(line).hasMatch()) {
        return Priority::Info;
    }
    if (line.contains(QLatin1String("free again"))) {
        return Priority::Notice;
    }
    return Priority::Warning;
}

bool IsJournal(int fd, const char* journal) {
    if (journal == nullptr) {
        return false;
    }
    char* end = nullptr;
    const unsigned long long device = std::strtoull(journal, &end, 10);
    if (end == journal || *end != ':') {
        return false;
    }
    const char* inodeText = end + 1;
    const unsigned long long inode = std::strtoull(inodeText, &end, 10);
    struct stat info {};
    // "8:" has no inode digits and "8:12x" leaves text behind; both are rejected before fstat
    // runs.
    if (end == inodeText || *end != '\0' || ::fstat(fd, &info) != 0) {
        return false;
    }
    return device == static_cast<unsigned long long>(info.st_dev) &&
           inode == static_cast<unsigned long long>(info.st_ino);
}

} // namespace logline
