#pragma once

#include "DisplayDots.h"

#include <QByteArray>

// One unit of what the server sends to a terminal.
struct StreamEvent {
    enum class Kind {
        ClearScreen, // ESC "[H" ESC "[J": cursor home, then erase the whole display
        Bold,        // ESC "[1m": bold rendition for the text that follows
        Text,        // plain bytes (Windows-1252, CR and LF included), in bytes
        Bitmap,      // a whole bitmap command, its picture in dots
        Unknown,     // an escape sequence the terminal protocol does not use, in bytes
        Malformed,   // a bitmap header and 1024 bytes not followed by the trailer, in bytes
        Truncated,   // the stream ended inside a command; its bytes so far, in bytes
    };

    Kind kind = Kind::Text;
    QByteArray bytes;
    DisplayDots dots;

    bool operator==(const StreamEvent& other) const = default;
};
