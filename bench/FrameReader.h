#pragma once

// What a terminal reads from the server: bitmap screens and short texts that only the escape
// commands delimit (a text ends where the next command begins). Shared by the load and soak
// clients.

#include <QByteArray>

namespace bench {

constexpr int ScreenBytes = 1053;
inline const QByteArray Header("\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024", 25);
inline const QByteArray Trailer("\x1b[4i", 4);
inline const QByteArray ClearScreen("\x1b[H\x1b[J");
inline const QByteArray Greeting("\x1b[1m\r\n\r\n     AGUARDE...");

// Whether bytes are one whole bitmap command: its header, its length and its trailer.
inline bool IsWholeScreen(const QByteArray& bytes) {
    return bytes.size() == ScreenBytes && bytes.startsWith(Header) && bytes.endsWith(Trailer);
}

struct Item {
    enum Kind { Screen, Greeted, Text, Garbage } kind;
    QByteArray bytes;
};

class FrameReader {
public:
    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    void clear() { buffer_.clear(); }
    // The next complete item; with flush, a text or fragment at the end counts as complete.
    bool next(Item& item, bool flush = false);

private:
    bool take(Item::Kind kind, qsizetype count, Item& item);
    QByteArray buffer_;
};

} // namespace bench
