#include "AnswerWait.h"

AnswerWait::AnswerWait(TerminalConnection& connection, const QByteArray& code, QObject* parent)
    : QObject(parent), connection_(connection), code_(code) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    quiet_.setSingleShot(true);
    quiet_.setInterval(QuietMs);
    connect(&settle_, &QTimer::timeout, this, &AnswerWait::sendCode);
    connect(&quiet_, &QTimer::timeout, this, &AnswerWait::finish);
    connect(&connection_, &TerminalConnection::connected, this, &AnswerWait::onConnected);
    connect(&connection_, &TerminalConnection::received, this, &AnswerWait::onEvent);
    connect(&connection_, &TerminalConnection::disconnected, this, [this] {
        // A new connection starts over: greeting, first screen, then the code.
        if (state_ != State::Done) {
            settle_.stop();
            quiet_.stop();
            state_ = State::Idle;
        }
    });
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
    if (!code_.isEmpty()) {
        settle_.start();
    }
}

void AnswerWait::onEvent(const StreamEvent& event) {
    if (state_ == State::Done || state_ == State::Idle) {
        return;
    }
    screen_.apply(event);
    const bool picture = event.kind == StreamEvent::Kind::Bitmap;
    if (state_ == State::Settling) {
        if (picture) {
            code_.isEmpty() ? finish() : sendCode();
        }
        return;
    }
    if (picture) {
        finish();
    } else if (event.kind == StreamEvent::Kind::ClearScreen ||
               event.kind == StreamEvent::Kind::Text || event.kind == StreamEvent::Kind::Bold) {
        quiet_.start();
    }
}

void AnswerWait::sendCode() {
    if (state_ != State::Settling) {
        return;
    }
    settle_.stop();
    state_ = State::Waiting;
    connection_.send(code_ + '\r');
    emit codeSent();
}

void AnswerWait::finish() {
    settle_.stop();
    quiet_.stop();
    state_ = State::Done;
    emit answered();
}
