/*
 * Models the display by applying stream events in order: a picture or a clear screen replaces the
 * dots and erases the text, while text is written into a grid of rows at a cursor. The cursor and
 * the bold state last between events, so a text split into several events reads the same as one in
 * a single piece.
 */
#include "TerminalScreen.h"

#include "Win1252Text.h"

void TerminalScreen::apply(const StreamEvent& event) {
    switch (event.kind) {
    case StreamEvent::Kind::ClearScreen:
        dots_ = DisplayDots();
        showsPicture_ = false;
        eraseText();
        break;
    case StreamEvent::Kind::Bold:
        // Rows written earlier keep their look; write() marks rows from here on.
        boldOn_ = true;
        break;
    case StreamEvent::Kind::Text:
        write(event.bytes);
        break;
    case StreamEvent::Kind::Bitmap:
        dots_ = event.dots;
        showsPicture_ = true;
        eraseText();
        break;
    case StreamEvent::Kind::Unknown:
    case StreamEvent::Kind::Malformed:
    case StreamEvent::Kind::Truncated:
        // A terminal ignores what it cannot read; the display keeps what it had.
        break;
    }
}

// Empty rows between written ones are kept, so an index in the list is also the row number on the
// display.
QStringList TerminalScreen::lines() const {
    QStringList lines;
    for (const QString& row : rows_) {
        QString line = row;
        while (line.endsWith(QLatin1Char(' '))) {
            line.chop(1);
        }
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

void TerminalScreen::eraseText() {
    rows_.fill(QString());
    bold_.fill(false);
    row_ = 0;
    column_ = 0;
}

void TerminalScreen::write(const QByteArray& bytes) {
    const QString text = win1252::ToText(bytes);
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\r')) {
            column_ = 0;
        } else if (ch == QLatin1Char('\n')) {
            newLine();
        } else if (ch == QLatin1Char('\b')) {
            // A backspace only moves the cursor; the character stays until another is written over
            // it.
            column_ = column_ > 0 ? column_ - 1 : 0;
        } else if (ch.unicode() >= 0x20 && ch.unicode() != 0x7f) {
            // The wrap waits for the next printable character, so a full row followed by CR LF
            // does not leave an empty row behind.
            if (column_ == Columns) {
                column_ = 0;
                newLine();
            }
            QString& row = rows_[static_cast<std::size_t>(row_)];
            // LF keeps the column, so writing may start beyond the row's end: at column 5 of an
            // empty row it is padded to 6 characters and the last one replaced.
            if (row.size() <= column_) {
                row = row.leftJustified(column_ + 1, QLatin1Char(' '));
            }
            row[column_++] = ch;
            // Bold is kept per row: one bold character marks the whole row.
            bold_[static_cast<std::size_t>(row_)] =
                bold_[static_cast<std::size_t>(row_)] || boldOn_;
        }
    }
}

// Below the last row the text scrolls up by one row.
void TerminalScreen::newLine() {
    if (row_ + 1 < Rows) {
        ++row_;
        return;
    }
    for (int r = 0; r + 1 < Rows; ++r) {
        rows_[static_cast<std::size_t>(r)] = rows_[static_cast<std::size_t>(r + 1)];
        bold_[static_cast<std::size_t>(r)] = bold_[static_cast<std::size_t>(r + 1)];
    }
    // The cursor stays on the last row, now empty, and keeps its column.
    rows_.back().clear();
    bold_.back() = false;
}
