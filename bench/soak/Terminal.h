#pragma once

#include "soak/Common.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace soak {

class Soak;

// A querying terminal of the table or the relay server: codes one after the other, each
// answer checked against its code's screen.
class Terminal : public QObject {
public:
    enum class Server { Table, Relay };
    Terminal(Soak& soak, Server server, int index, QString address, quint16 port)
        : soak_(soak), server_(server), index_(index), address_(std::move(address)), port_(port) {
        answerTimer_.setSingleShot(true);
        connect(&answerTimer_, &QTimer::timeout, this, [this] { onAnswerTimeout(); });
    }

    int index() const { return index_; }
    const QString& address() const { return address_; }
    bool ready() const { return state_ == State::Ready || state_ == State::Waiting; }
    bool waiting() const { return state_ == State::Waiting; }
    bool greeted() const { return greetedOnce_; }
    const QByteArray& pendingCode() const { return code_; }
    int slot() const { return index_; }

    void connectNow();
    // Stops sending codes until as many resume() calls; done runs once no answer is awaited.
    void pause(std::function<void()> done);
    void resume();
    // Lent to a peer that connects from the same address: the server closes this connection.
    void lend() { state_ = State::Lent; }
    void giveBack() {
        state_ = State::Connecting;
        connectNow();
    }
    void stop() {
        stopped_ = true;
        answerTimer_.stop();
    }

private:
    enum class State { Idle, Connecting, Greeting, Ready, Waiting, Lent };
    void onRead();
    void onScreen(const QByteArray& screen);
    void onText(const Item& item);
    void answered();
    void sendNext();
    void onAnswerTimeout();
    void onDisconnected();
    void flushPause() {
        if (paused_ > 0 && state_ != State::Waiting && !pauseDone_.empty()) {
            auto done = std::move(pauseDone_);
            pauseDone_.clear();
            for (auto& f : done) {
                f();
            }
        }
    }

    Soak& soak_;
    Server server_;
    int index_;
    QString address_;
    quint16 port_;
    std::unique_ptr<QTcpSocket> socket_;
    FrameReader reader_;
    QTimer answerTimer_;
    State state_ = State::Idle;
    QByteArray code_;
    bool eraseFirst_ = false;
    int paused_ = 0;
    bool stopped_ = false;
    bool greetedOnce_ = false;
    std::vector<std::function<void()>> pauseDone_;
};

} // namespace soak
