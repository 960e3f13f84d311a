/*
 * Cuts the server's byte stream into events and keeps an unfinished command in pending_ until a
 * later piece completes it. feed() appends the new piece, gives out text up to the next ESC, and
 * hands each ESC to parseEscape(), which adds one event and returns its length, or returns 0 to
 * wait for more. finish() turns what is still held into a Truncated event and leaves the parser
 * empty for the next stream.
 */
#include "StreamParser.h"

#include "BitmapDecoder.h"

#include <algorithm>

namespace {

constexpr char Esc = '\x1b';
// The longest generic control sequence taken before it counts as unknown garbage.
constexpr qsizetype MaxSequence = 32;

struct Known {
    QByteArrayView bytes;
    StreamEvent::Kind kind;
};

const Known KnownSequences[] = {
    {QByteArrayView("\x1b[H\x1b[J"), StreamEvent::Kind::ClearScreen},
    {QByteArrayView("\x1b[1m"), StreamEvent::Kind::Bold},
};

// Whether rest is shorter than whole and could still grow into it.
bool CouldBecome(QByteArrayView rest, QByteArrayView whole) {
    // A complete match is not "could become": the caller has tested for whole commands before
    // asking.
    return rest.size() < whole.size() && whole.startsWith(rest);
}

StreamEvent Event(StreamEvent::Kind kind, QByteArrayView bytes) {
    StreamEvent event;
    event.kind = kind;
    event.bytes = bytes.toByteArray();
    return event;
}

} // namespace

// The loop ends because each pass either moves pos forward or breaks off on an incomplete command.
std::vector<StreamEvent> StreamParser::feed(QByteArrayView bytes) {
    pending_.append(bytes.data(), bytes.size());
    std::vector<StreamEvent> events;
    qsizetype pos = 0;
    while (pos < pending_.size()) {
        if (pending_[pos] != Esc) {
            qsizetype end = pending_.indexOf(Esc, pos);
            if (end < 0) {
                end = pending_.size();
            }
            events.push_back(
                Event(StreamEvent::Kind::Text, QByteArrayView(pending_).sliced(pos, end - pos)));
            pos = end;
            continue;
        }
        const qsizetype taken = parseEscape(pos, events);
        if (taken == 0) {
            break;
        }
        pos += taken;
    }
    // The events hold their own copies of the bytes, so the consumed part can go; an incomplete
    // command moves to the front and is parsed again from its ESC.
    pending_.remove(0, pos);
    return events;
}

std::vector<StreamEvent> StreamParser::finish() {
    std::vector<StreamEvent> events;
    if (!pending_.isEmpty()) {
        events.push_back(Event(StreamEvent::Kind::Truncated, pending_));
        pending_.clear();
    }
    return events;
}

qsizetype StreamParser::parseEscape(qsizetype pos, std::vector<StreamEvent>& events) const {
    const QByteArrayView rest = QByteArrayView(pending_).sliced(pos);

    // The bitmap is tested first and taken by its fixed length, so an ESC among its data bytes
    // does not start a new command.
    if (rest.startsWith(bitmap::Header())) {
        if (rest.size() < bitmap::CommandSize) {
            return 0;
        }
        const QByteArrayView command = rest.first(bitmap::CommandSize);
        if (const auto dots = bitmap::DecodeCommand(command)) {
            StreamEvent event = Event(StreamEvent::Kind::Bitmap, {});
            event.dots = *dots;
            events.push_back(event);
            return bitmap::CommandSize;
        }
        // The bytes in the trailer's place are not consumed, so a command that starts there is
        // still recognised.
        const qsizetype body = bitmap::HeaderSize + bitmap::DataSize;
        events.push_back(Event(StreamEvent::Kind::Malformed, rest.first(body)));
        return body;
    }
    for (const Known& known : KnownSequences) {
        if (rest.startsWith(known.bytes)) {
            events.push_back(Event(known.kind, known.bytes));
            return known.bytes.size();
        }
    }
    // This wait must come before the generic parsing below: ESC "[H" would otherwise be taken as
    // Unknown before the ESC "[J" that makes it a ClearScreen could arrive. If something else
    // follows, those three bytes do become one Unknown event.
    const bool couldBeKnown =
        CouldBecome(rest, bitmap::Header()) ||
        std::any_of(std::begin(KnownSequences), std::end(KnownSequences),
                    [&](const Known& known) { return CouldBecome(rest, known.bytes); });
    if (couldBeKnown) {
        return 0;
    }

    // ESC "[", parameter and intermediate bytes, one final byte (ECMA-48).
    if (rest.size() < 2) {
        return 0;
    }
    if (rest[1] != '[') {
        const bool printable = rest[1] >= 0x20 && rest[1] <= 0x7e;
        // An unprintable second byte is left in the stream: after ESC CR the CR comes out as text,
        // and a second ESC can begin a command of its own.
        const qsizetype size = printable ? 2 : 1;
        events.push_back(Event(StreamEvent::Kind::Unknown, rest.first(size)));
        return size;
    }
    for (qsizetype i = 2; i < rest.size(); ++i) {
        const char c = rest[i];
        // ESC "[31m" ends at i = 4, the "m", and gives one Unknown event of 5 bytes.
        if (c >= 0x40 && c <= 0x7e) {
            events.push_back(Event(StreamEvent::Kind::Unknown, rest.first(i + 1)));
            return i + 1;
        }
        if (c < 0x20 || c > 0x3f || i + 1 >= MaxSequence) {
            // Not a control sequence after all: the bytes so far are garbage, the stream goes
            // on with this byte (unless the length limit was the reason).
            const qsizetype size = (c < 0x20 || c > 0x3f) ? i : i + 1;
            events.push_back(Event(StreamEvent::Kind::Unknown, rest.first(size)));
            return size;
        }
    }
    return 0;
}
