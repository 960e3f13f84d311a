#pragma once

#include "TerminalConnection.h"
#include "TerminalScreen.h"

#include <QElapsedTimer>
#include <QWidget>

class DisplayView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The simulator's window: where to connect, the terminal's text lines over its display, and
// a scan box that sends a whole code at once. Keys typed on the display go out one by one.
// Below the display: how long the last scan took to be answered (the first picture after it
// that is not the one shown when it was sent, or text), the bytes received since the scan in
// hexadecimal (the first MaxRawBytes), and a button that saves the display as a picture.
class TerminalWindow : public QWidget {
    Q_OBJECT

public:
    TerminalWindow(const QString& host, quint16 port, const QString& from, int scale,
                   int retryMs = 2000, QWidget* parent = nullptr);

    // Connects with the address fields (again, if connected).
    void connectToServer();
    void disconnectFromServer();
    // Sends the code and CR in one piece, as a code reader does.
    void scan(const QString& code);
    // Saves the display's dots as a PNG file at the window's scale; false when not written.
    bool savePicture(const QString& file) const;

    static constexpr int MaxRawBytes = 8192;

    TerminalConnection& connection() { return connection_; }
    const TerminalScreen& screen() const { return screen_; }
    DisplayView* display() const { return display_; }
    QLabel* textLines() const { return text_; }
    QLineEdit* scanBox() const { return scanBox_; }
    QLabel* answerTime() const { return answerTime_; }
    QPlainTextEdit* rawBytes() const { return raw_; }

private:
    void onEvent(const StreamEvent& event);
    void showScreen();
    void setStatus(const QString& text);

    TerminalConnection connection_;
    TerminalScreen screen_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* from_;
    QSpinBox* scale_;
    QPushButton* connectButton_;
    QLabel* text_;
    DisplayView* display_;
    QLineEdit* scanBox_;
    QLabel* answerTime_;
    QPlainTextEdit* raw_;
    QLabel* status_;
    QByteArray sinceScan_;
    QElapsedTimer scanClock_;
    bool awaitingAnswer_ = false;
    DisplayDots shownAtScan_;
};
