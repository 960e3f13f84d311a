#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

// The connection log, owned here and only here: one line "%2.2d - %s" per live terminal
// connection, rebuilt whole at every accept and disconnect, plus the notices added between
// two rebuilds. The main window mirrors it line by line (cleared, lineAdded); the headless
// mode prints one line per event (happened), since the log rebuilt whole at every event
// would grow with the square of the connections. Lines are Windows-1252 bytes.
class ConnectionLog : public QObject {
    Q_OBJECT
public:
    // Lines kept at most: notices added while nothing rebuilds the log (a search program
    // off line at every code) drop the oldest past it.
    static constexpr std::size_t MaxLines = 1000;

    explicit ConnectionLog(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<std::string>& lines() const { return lines_; }

    void Clear();
    // A notice: a line of the log and an event.
    void Append(const std::string& line);
    // The lines of the live connections in place of everything: no event (the accept or
    // disconnect that caused it is told by Happened).
    void Rebuild(const std::vector<std::string>& lines);
    // An event that is no line of its own (a connection accepted or gone).
    void Happened(const std::string& line);

signals:
    void cleared();
    void lineAdded(const QString& line);
    void happened(const QString& line);

private:
    void add(const std::string& line);

    std::vector<std::string> lines_;
};
