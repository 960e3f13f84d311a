#pragma once

#include <QString>
#include <string>

// The lines that plinvard --headless writes. Where systemd's journal reads the stream, a
// line starts with "<N>", the syslog priority that journald takes from it (so that
// `journalctl -p warning` finds the problems); elsewhere lines are plain, with a time
// stamp when asked.
namespace logline {

enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// The bytes of one line, ending with "\n": "<N>text" for the journal, else "stamp text"
// (stamp empty: the text alone). text is written as UTF-8.
std::string Format(Priority priority, const QString& text, bool journal, const QString& stamp);

// The priority of a line of the service's connection log: a terminal accepted
// ("NN - ADDRESS") or gone ("Disconnected: ADDRESS") is information, accepting that
// resumes is a notice, and every other line is a problem that the log reports (a file
// that cannot be read, a refused connection, a search that fails): a warning.
Priority OfEvent(const QString& line);

// True when file descriptor fd is the stream that systemd's journal gave this process:
// journal is the value of JOURNAL_STREAM ("DEVICE:INODE"), nullptr when unset.
bool IsJournal(int fd, const char* journal);

} // namespace logline
