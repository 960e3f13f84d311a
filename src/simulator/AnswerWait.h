#pragma once

#include "TerminalConnection.h"
#include "TerminalScreen.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

// Waits on a terminal link for the screens that answer codes, one code after the other on
// the one connection.
//
// The server greets a new terminal and sends the first standby screen within about a second.
// A code sent before that screen could be answered and then covered by it, so the first code
// goes out when the first picture arrived or, failing that, after a settle time; each further
// code goes out as soon as the previous one is answered. The answer is the first picture after
// the code that is not the standby rotation's, or a clear screen and text once no more text
// follows for a short quiet time. A picture is the standby rotation's when it was already
// shown while no code was waiting, or when it comes at the rotation's pace (a whole number of
// standby periods after the last standby screen, the period measured between two standby
// screens). With no code the answer is the first picture after the connect.
class AnswerWait : public QObject {
    Q_OBJECT

public:
    static constexpr int SettleMs = 1500;
    static constexpr int QuietMs = 300;
    // How far from the rotation's pace a picture may come and still count as a standby step.
    static constexpr int PaceToleranceMs = 250;
    // Pictures remembered as the rotation's; a rotation has a few screens.
    static constexpr std::size_t MaxStandbyPictures = 256;

    // codes without the closing CR; none: no code is sent.
    AnswerWait(TerminalConnection& connection, QList<QByteArray> codes, QObject* parent = nullptr);

    const TerminalScreen& screen() const { return screen_; }
    // The code answered last (its index in codes), and how long its answer took from the send.
    int answeredIndex() const { return answered_; }
    qint64 answerMs() const { return answerMs_; }
    bool done() const { return state_ == State::Done; }

signals:
    void codeSent(int index);
    // screen() holds the answer of code index (0 for the answer to no code).
    void answered(int index);
    // Every code is answered.
    void finished();

private:
    enum class State { Idle, Settling, Waiting, Done };

    void onConnected();
    void onEvent(const StreamEvent& event);
    void sendCode();
    void answer();
    bool IsStandby(const DisplayDots& dots, qint64 atMs) const;
    void RememberStandby(const DisplayDots& dots, qint64 atMs);

    TerminalConnection& connection_;
    QList<QByteArray> codes_;
    int next_ = 0;      // the next code to send
    int answered_ = -1; // the code answered last
    State state_ = State::Idle;
    TerminalScreen screen_;
    QTimer settle_;
    QTimer quiet_;
    QElapsedTimer clock_;
    qint64 sentMs_ = 0;
    qint64 answerMs_ = 0;
    std::vector<DisplayDots> standby_;
    std::optional<qint64> lastStandbyMs_;
    std::optional<qint64> periodMs_;
};
