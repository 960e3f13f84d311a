/*
 * Cuts the bytes gathered in buffer_ into items, one per call, working from the front. next()
 * picks the kind and the length from how the buffer begins, and take() moves those bytes out. A
 * false return leaves the buffer as it is, to be tried again once more bytes arrive.
 */
#include "FrameReader.h"

namespace bench {

bool FrameReader::next(Item& item, bool flush) {
    if (buffer_.isEmpty()) {
        return false;
    }
    const qsizetype n = buffer_.size();
    // A partial header matches too: a lone ESC lands here and, without flush, waits for the rest.
    if (Header.startsWith(buffer_.left(Header.size()))) {
        if (n < ScreenBytes) {
            return flush ? take(Item::Garbage, n, item) : false;
        }
        const bool whole = buffer_.mid(ScreenBytes - Trailer.size(), Trailer.size()) == Trailer;
        return take(whole ? Item::Screen : Item::Garbage, ScreenBytes, item);
    }
    if (ClearScreen.startsWith(buffer_.left(ClearScreen.size()))) {
        if (n < ClearScreen.size()) {
            return flush ? take(Item::Garbage, n, item) : false;
        }
        const QByteArray rest = buffer_.mid(ClearScreen.size(), Greeting.size());
        if (Greeting.startsWith(rest) && (rest.size() == Greeting.size() || !flush)) {
            return rest.size() == Greeting.size()
                       ? take(Item::Greeted, ClearScreen.size() + Greeting.size(), item)
                       : false;
        }
        const qsizetype escape = buffer_.indexOf('\x1b', ClearScreen.size());
        if (escape < 0) {
            return flush ? take(Item::Text, n, item) : false;
        }
        return take(Item::Text, escape, item);
    }
    // The search starts at 1, since an escape found at 0 would give an empty item and remove
    // nothing.
    const qsizetype escape = buffer_.indexOf('\x1b', 1);
    return take(Item::Garbage, escape < 0 ? n : escape, item);
}

bool FrameReader::take(Item::Kind kind, qsizetype count, Item& item) {
    item.kind = kind;
    item.bytes = buffer_.left(count);
    buffer_.remove(0, count);
    return true;
}

} // namespace bench
