#pragma once

#include "StreamEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Splits the byte stream from the server into events, whatever pieces the stream arrives in.
//
// Contract: feed() takes the next piece and returns the events it completes. Text is given at
// once (a text may come as several Text events, which concatenate); an escape sequence is
// held until it is whole. A bitmap header is followed by exactly 1024 data bytes (which may
// hold any byte, ESC included) and the trailer: a wrong trailer gives one Malformed event of
// the header and data, and parsing goes on at the byte where the trailer should have begun.
// Any other ESC "[" ... final-byte sequence, or ESC with another byte, is one Unknown event.
// finish() ends the stream: a command still incomplete gives one Truncated event.
class StreamParser {
public:
    std::vector<StreamEvent> feed(QByteArrayView bytes);
    std::vector<StreamEvent> finish();
    void reset() { pending_.clear(); }

private:
    // Parses one command at pos of pending_; returns the bytes it took, 0 when it needs more.
    qsizetype parseEscape(qsizetype pos, std::vector<StreamEvent>& events) const;

    QByteArray pending_;
};
