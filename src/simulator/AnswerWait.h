#pragma once

#include "TerminalConnection.h"
#include "TerminalScreen.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

// Waits on a terminal link for the screen that answers one code.
//
// The server greets a new terminal and sends the first standby screen within about a second.
// A code sent before that screen could be answered and then covered by it, so the code goes
// out when the first picture arrived or, failing that, after a settle time; the answer is the
// first picture after the send, or a clear screen and text once no more text follows for a
// short quiet time. With no code the answer is the first picture after the connect.
class AnswerWait : public QObject {
    Q_OBJECT

public:
    static constexpr int SettleMs = 1500;
    static constexpr int QuietMs = 300;

    // code without the closing CR; empty: no code is sent.
    AnswerWait(TerminalConnection& connection, const QByteArray& code, QObject* parent = nullptr);

    const TerminalScreen& screen() const { return screen_; }
    bool done() const { return state_ == State::Done; }

signals:
    void codeSent();
    // screen() holds the answer.
    void answered();

private:
    enum class State { Idle, Settling, Waiting, Done };

    void onConnected();
    void onEvent(const StreamEvent& event);
    void sendCode();
    void finish();

    TerminalConnection& connection_;
    QByteArray code_;
    State state_ = State::Idle;
    TerminalScreen screen_;
    QTimer settle_;
    QTimer quiet_;
};
