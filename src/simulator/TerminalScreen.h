#pragma once

#include "DisplayDots.h"
#include "StreamEvent.h"

#include <QString>
#include <QStringList>
#include <array>

// What a terminal's display shows: the dots of the last picture and the lines of text
// written since. Text and pictures share the display: a clear screen erases both, a picture
// covers the whole display and so removes the text.
class TerminalScreen {
public:
    // The text grid of the display: 6x8-dot characters.
    static constexpr int Columns = DisplayDots::Width / 6;
    static constexpr int Rows = DisplayDots::Height / 8;

    void apply(const StreamEvent& event);

    const DisplayDots& dots() const { return dots_; }
    // Whether the last thing that filled the display was a picture (not a clear screen).
    bool showsPicture() const { return showsPicture_; }
    // The rows of text, trailing blanks and trailing empty rows dropped.
    QStringList lines() const;
    bool rowBold(int row) const { return bold_[static_cast<std::size_t>(row)]; }

private:
    void eraseText();
    void write(const QByteArray& bytes);
    void newLine();

    DisplayDots dots_;
    bool showsPicture_ = false;
    std::array<QString, Rows> rows_;
    std::array<bool, Rows> bold_{};
    bool boldOn_ = false;
    int row_ = 0;
    int column_ = 0;
};
