/*
 * Keeps a copy of what each terminal slot was last sent and draws it as an image. The recording
 * methods look the slot up with find, update its SlotView and end in changed, which raises the
 * counters and emits slotChanged. Sent stores raw bytes only; decoding and text layout wait until
 * Picture is called, so recording stays cheap.
 */
#include "terminal/LiveView.h"

#include "platform/Win1252.h"
#include "screens/ScreenSet.h"

#include <QFont>
#include <QPainter>
#include <cstring>

namespace live {
namespace {

constexpr std::string_view ClearScreenBytes = "\x1b[H\x1b[J";
constexpr int CellWidth = 6;
constexpr int CellHeight = 8;
// 128 / 6 gives 21 columns, with 2 pixels left over at the right; 64 / 8 gives 8 rows.
constexpr int Columns = screens::ScreenWidth / CellWidth;
constexpr int Rows = screens::ScreenHeight / CellHeight;

struct Cell {
    char byte = ' ';
    bool bold = false;
};

// Lays text out on the character grid: a character past the last column wraps to the next
// row, and one past the last row is dropped (the display does not scroll).
std::array<std::array<Cell, Columns>, Rows> Layout(std::string_view text) {
    std::array<std::array<Cell, Columns>, Rows> grid{};
    int row = 0;
    int column = 0;
    bool bold = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\x1b') {
            // ESC [ parameters final-letter; an unfinished sequence ends the text.
            std::size_t end = i + 1;
            if (end < text.size() && text[end] == '[') {
                ++end;
            }
            // '[' lies inside the '@' to '~' range of final letters, so it is excluded by name.
            while (end < text.size() &&
                   !(text[end] >= '@' && text[end] <= '~' && text[end] != '[')) {
                ++end;
            }
            if (end >= text.size()) {
                break;
            }
            // For ESC [1m the view is "1". For ESC followed directly by a letter, end is i + 1 and
            // the length is 0; i + 2 is then at most the text size, which substr accepts.
            const std::string_view parameters = text.substr(i + 2, end > i + 2 ? end - i - 2 : 0);
            switch (text[end]) {
            case 'H':
                row = 0;
                column = 0;
                break;
            case 'J':
                // Empties the cells but leaves the cursor and bold as they are.
                grid = {};
                break;
            case 'm':
                bold = parameters == "1";
                break;
            default:
                break;
            }
            // The loop's own increment then steps past the final letter.
            i = end;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            // LF keeps the column, so starting a new line at the left takes CR as well.
            ++row;
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            // Wrapping waits for the next printable character: a row of exactly 21 followed by CR
            // LF moves down one row, not two.
            if (column >= Columns) {
                column = 0;
                ++row;
            }
            if (row < Rows) {
                grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = {c, bold};
            }
            ++column;
        }
    }
    return grid;
}

} // namespace

QImage TextPicture(std::string_view text) {
    QImage picture(screens::ScreenWidth, screens::ScreenHeight, QImage::Format_RGB32);
    picture.fill(screens::White);
    const auto grid = Layout(text);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(CellHeight);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setPen(QColor(screens::Black));
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const Cell& cell =
                grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            if (cell.byte == ' ') {
                continue;
            }
            font.setBold(cell.bold);
            painter.setFont(font);
            painter.drawText(QRect(column * CellWidth, row * CellHeight, CellWidth, CellHeight),
                             Qt::AlignCenter, win1252::toUnicode(std::string_view(&cell.byte, 1)));
        }
    }
    return picture;
}

QImage Picture(const SlotView& view) {
    switch (view.shows) {
    case Shows::Picture:
        // A bitmap that cannot be decoded falls through to the blank picture.
        if (auto picture =
                screens::DecodeBitmap(std::string_view(view.picture.data(), view.picture.size()))) {
            return *picture;
        }
        break;
    case Shows::Text:
        return TextPicture(view.text);
    case Shows::Nothing:
        break;
    }
    QImage blank(screens::ScreenWidth, screens::ScreenHeight, QImage::Format_RGB32);
    blank.fill(screens::White);
    return blank;
}

} // namespace live

LiveView::LiveView(QObject* parent) : QObject(parent) {
    for (live::SlotView& view : slots_) {
        view.text.reserve(live::MaxTextBytes);
    }
}

live::SlotView* LiveView::find(int slot) {
    return slot >= 0 && slot < MaxTerminals ? &slots_[static_cast<std::size_t>(slot)] : nullptr;
}

// Both counters rise before the signal, so a reader called by it sees the new values; raising them
// together keeps generation_ equal to the sum of the slots' counters.
void LiveView::changed(int slot, live::SlotView& view) {
    ++view.changes;
    ++generation_;
    emit slotChanged(slot);
}

void LiveView::Connected(int slot, const std::string& address) {
    if (live::SlotView* view = find(slot)) {
        view->address = address;
        view->connected = true;
        changed(slot, *view);
    }
}

void LiveView::Disconnected(int slot) {
    // A repeated disconnect changes nothing and emits nothing; the address is kept either way.
    if (live::SlotView* view = find(slot); view != nullptr && view->connected) {
        view->connected = false;
        changed(slot, *view);
    }
}

void LiveView::Sent(int slot, std::string_view bytes) {
    live::SlotView* view = find(slot);
    if (view == nullptr || bytes.empty()) {
        return;
    }
    if (screens::IsBitmapCommand(bytes)) {
        // Reads the whole array's size from bytes, so it relies on the test above accepting only
        // blocks at least that long.
        std::memcpy(view->picture.data(), bytes.data(), view->picture.size());
        view->shows = live::Shows::Picture;
        view->text.clear();
    } else if (bytes == live::ClearScreenBytes) {
        view->shows = live::Shows::Text;
        view->text.clear();
    } else {
        // Text on a picture is written over it by the terminal; shown here as text alone.
        if (view->shows != live::Shows::Text) {
            view->shows = live::Shows::Text;
            view->text.clear();
        }
        // Cannot go below zero, since text grows only here: with 250 bytes held, room is 6 and the
        // rest of a longer block is dropped.
        const std::size_t room = live::MaxTextBytes - view->text.size();
        view->text.append(bytes.substr(0, std::min(room, bytes.size())));
    }
    changed(slot, *view);
}

void LiveView::Answered(int slot, std::string_view code, std::int64_t milliseconds,
                        std::int64_t at) {
    if (live::SlotView* view = find(slot)) {
        view->code.assign(code);
        view->answerMs = milliseconds;
        view->answeredAt = at;
        changed(slot, *view);
    }
}

void LiveView::Reset() {
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        live::SlotView& view = slots_[static_cast<std::size_t>(slot)];
        if (view.address.empty() && view.shows == live::Shows::Nothing) {
            continue;
        }
        // The counter outlives the reset: starting again at 0 would break the sum in generation_
        // and could hide the change from a reader comparing counters.
        const std::uint64_t changes = view.changes;
        view = live::SlotView{};
        view.text.reserve(live::MaxTextBytes);
        view.changes = changes;
        changed(slot, view);
    }
}
