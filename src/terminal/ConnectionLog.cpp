/*
 * Keeps the connection lines in memory and announces changes through signals. Append stores a line
 * and reports an event, Rebuild replaces the lines without reporting one, and Happened reports
 * without storing.
 */
#include "terminal/ConnectionLog.h"

#include "platform/Win1252.h"

void ConnectionLog::Clear() {
    lines_.clear();
    emit cleared();
}

void ConnectionLog::add(const std::string& line) {
    if (lines_.size() >= MaxLines) {
        lines_.erase(lines_.begin());
    }
    lines_.push_back(line);
    emit lineAdded(win1252::toUnicode(line));
}

void ConnectionLog::Append(const std::string& line) {
    add(line);
    Happened(line);
}

void ConnectionLog::Rebuild(const std::vector<std::string>& lines) {
    Clear();
    for (const std::string& line : lines) {
        add(line);
    }
}

void ConnectionLog::Happened(const std::string& line) {
    emit happened(win1252::toUnicode(line));
}
