/*
 * Runs a small state machine over the events of one connection: Idle until connected, Settling
 * until the next code may go out, Waiting until its answer is recognised, then Settling again or
 * Done. Pictures and text arrive through onEvent(), while two single-shot timers call sendCode()
 * and answer() when nothing more comes. The standby pictures and their pace, learned on the way,
 * let a rotation step be told from an answer.
 */
#include "AnswerWait.h"

#include <algorithm>
#include <cmath>

AnswerWait::AnswerWait(TerminalConnection& connection, QList<QByteArray> codes, QObject* parent)
    : QObject(parent), connection_(connection), codes_(std::move(codes)) {
    clock_.start();
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    quiet_.setSingleShot(true);
    quiet_.setInterval(QuietMs);
    connect(&settle_, &QTimer::timeout, this, &AnswerWait::sendCode);
    connect(&quiet_, &QTimer::timeout, this, &AnswerWait::answer);
    connect(&connection_, &TerminalConnection::connected, this, &AnswerWait::onConnected);
    connect(&connection_, &TerminalConnection::received, this, &AnswerWait::onEvent);
    connect(&connection_, &TerminalConnection::disconnected, this, [this] {
        // A new connection starts over: greeting, first screen, then the code.
        if (state_ != State::Done) {
            settle_.stop();
            quiet_.stop();
            state_ = State::Idle;
            lastStandbyMs_.reset();
        }
    });
    // A link that was already up will not emit connected again for this object, so its start is
    // made up for here.
    if (connection_.isConnected()) {
        onConnected();
    }
}

void AnswerWait::onConnected() {
    if (state_ == State::Done) {
        return;
    }
    screen_ = TerminalScreen();
    state_ = State::Settling;
    // With no code to send the settle timer stays off, and the first picture alone ends the wait.
    if (next_ < codes_.size()) {
        settle_.start();
    }
}

bool AnswerWait::IsStandby(const DisplayDots& dots, qint64 atMs) const {
    if (std::find(standby_.begin(), standby_.end(), dots) != standby_.end()) {
        return true;
    }
    if (!lastStandbyMs_ || !periodMs_ || *periodMs_ <= 0) {
        return false;
    }
    // Example with a period of 5000 ms: a picture 10100 ms after the last standby gives 2.02
    // steps, rounded to 2, and is 100 ms off, so it belongs to the rotation. One at 7000 ms rounds
    // to 1 step, is 2000 ms off and counts as an answer. Requiring at least one step keeps out a
    // picture that comes right after a standby screen.
    const double steps =
        static_cast<double>(atMs - *lastStandbyMs_) / static_cast<double>(*periodMs_);
    const double whole = std::round(steps);
    return whole >= 1 && std::abs(atMs - *lastStandbyMs_ -
                                  static_cast<qint64>(whole) * *periodMs_) <= PaceToleranceMs;
}

void AnswerWait::RememberStandby(const DisplayDots& dots, qint64 atMs) {
    // The period is measured once, from two standby screens in a row. answer() and a disconnect
    // clear lastStandbyMs_, so the pair cannot span either of them.
    if (lastStandbyMs_ && atMs > *lastStandbyMs_ && !periodMs_) {
        periodMs_ = atMs - *lastStandbyMs_;
    }
    lastStandbyMs_ = atMs;
    if (std::find(standby_.begin(), standby_.end(), dots) == standby_.end() &&
        standby_.size() < MaxStandbyPictures) {
        standby_.push_back(dots);
    }
}

void AnswerWait::onEvent(const StreamEvent& event) {
    if (state_ == State::Done || state_ == State::Idle) {
        return;
    }
    screen_.apply(event);
    const bool picture = event.kind == StreamEvent::Kind::Bitmap;
    const qint64 now = clock_.elapsed();
    if (state_ == State::Settling) {
        // Text is applied to the screen but moves nothing on while settling.
        if (picture) {
            if (next_ < codes_.size()) {
                RememberStandby(event.dots, now);
                sendCode();
            } else {
                answer();
            }
        }
        return;
    }
    if (picture) {
        if (IsStandby(event.dots, now)) {
            RememberStandby(event.dots, now);
            quiet_.stop(); // a picture covers any text that came before it
            return;
        }
        answer();
    } else if (event.kind == StreamEvent::Kind::ClearScreen ||
               event.kind == StreamEvent::Kind::Text || event.kind == StreamEvent::Kind::Bold) {
        // Each further piece of text restarts the timer, so the answer is taken QuietMs after the
        // last one.
        quiet_.start();
    }
}

void AnswerWait::sendCode() {
    if (state_ != State::Settling || next_ >= codes_.size()) {
        return;
    }
    settle_.stop();
    state_ = State::Waiting;
    sentMs_ = clock_.elapsed();
    connection_.send(codes_[next_] + '\r');
    emit codeSent(next_);
    ++next_;
}

void AnswerWait::answer() {
    settle_.stop();
    quiet_.stop();
    // sendCode() has already moved next_ past the code being answered. With no codes next_ is 0,
    // and the lower bound reports index 0 instead of -1.
    answered_ = std::max(next_ - 1, 0);
    answerMs_ = clock_.elapsed() - sentMs_;
    // An answer resets the server's standby count: the rotation's pace starts again from
    // the next standby screen.
    lastStandbyMs_.reset();
    const bool more = next_ < codes_.size();
    // The state changes before the signal, so a slot that asks done() gets the new value, and
    // sendCode() below needs Settling to send at all.
    state_ = more ? State::Settling : State::Done;
    emit answered(answered_);
    if (more) {
        sendCode();
    } else {
        emit finished();
    }
}
