#pragma once

#include "TerminalConnection.h"
#include "TerminalScreen.h"

#include <QWidget>

class DisplayView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The simulator's window: where to connect, the terminal's text lines over its display, and
// a scan box that sends a whole code at once. Keys typed on the display go out one by one.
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

    TerminalConnection& connection() { return connection_; }
    const TerminalScreen& screen() const { return screen_; }
    DisplayView* display() const { return display_; }
    QLabel* textLines() const { return text_; }
    QLineEdit* scanBox() const { return scanBox_; }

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
    QLabel* status_;
};
