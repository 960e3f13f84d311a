#pragma once

#include "screens/BitmapCommand.h"
#include "terminal/TerminalTable.h"

#include <QImage>
#include <QObject>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace live {

// What a slot's display was last given.
enum class Shows {
    Nothing, // nothing sent since the slot was taken
    Picture, // a bitmap command: picture holds it
    Text,    // a clear screen and the text after it: text holds it
};

// One slot as the output channel last served it.
struct SlotView {
    std::string address; // the terminal's address; empty for a slot never taken
    bool connected = false;
    Shows shows = Shows::Nothing;
    // The last bitmap command, byte for byte as it went on the wire.
    std::array<char, screens::BitmapCommandSize> picture{};
    // The bytes written since the last clear screen (escape sequences included), at most
    // MaxTextBytes of them: a terminal's display holds 8 rows of 21 characters.
    std::string text;
    std::string code;            // the last code answered; empty before the first
    std::int64_t answerMs = -1;  // from that code's last key to its answer; -1 not known
    std::int64_t answeredAt = 0; // when it was answered, milliseconds since the epoch
    std::uint64_t changes = 0;   // counts every change of the slot
};

// The bytes of a slot's text kept at most; later ones are dropped until the next clear.
inline constexpr std::size_t MaxTextBytes = 256;

// The picture of what slot view shows, 128x64 RGB32, black dots on white: the bitmap
// command decoded, the text drawn on the terminal's 21x8 character grid (ESC [H and ESC [J
// home and clear, ESC [1m bold, CR and LF move the cursor, other sequences are dropped),
// a white picture for nothing.
QImage Picture(const SlotView& view);

// Draws text as a terminal would show it after a clear screen (see Picture).
QImage TextPicture(std::string_view text);

} // namespace live

// The live view of the terminals: per slot the address, whether it is connected, what its
// display was last sent and the last code answered, with a change counter. The terminal
// server records into it as it sends; windows and the console read it and redraw on
// slotChanged. Recording costs a copy into storage that is set aside once (a picture into
// its slot's array, text into a string reserved at MaxTextBytes): no allocation per frame.
class LiveView : public QObject {
    Q_OBJECT
public:
    explicit LiveView(QObject* parent = nullptr);

    const live::SlotView& slot(int slot) const { return slots_[static_cast<std::size_t>(slot)]; }
    // The sum of every slot's change counter: a reader that saw this value has seen every
    // change up to it.
    std::uint64_t generation() const { return generation_; }

    // Recording, by the terminal server. A slot outside the table is ignored.
    void Connected(int slot, const std::string& address);
    void Disconnected(int slot);
    // bytes were handed to slot's connection: a bitmap command replaces the display, the
    // clear screen empties it for text, any other bytes are text written on it.
    void Sent(int slot, std::string_view bytes);
    void Answered(int slot, std::string_view code, std::int64_t milliseconds, std::int64_t at);
    // Every slot forgotten (a reset that clears the addresses).
    void Reset();

signals:
    // slot changed; emitted for every change, so a reader coalesces its repaints.
    void slotChanged(int slot);

private:
    live::SlotView* find(int slot);
    void changed(int slot, live::SlotView& view);

    std::array<live::SlotView, MaxTerminals> slots_;
    std::uint64_t generation_ = 0;
};
