/*
 * Plays one terminal that sends a code, waits for the screen and checks it, over and over. A
 * connection starts in Greeting, becomes Ready with the greeting, and then alternates between
 * Waiting, set by sendNext(), and Ready, set by answered(). Table screens are checked against the
 * reference recorded in the warm-up, relayed ones against the ledger of replies sent. Pauses take
 * effect between codes, and a connection lost unexpectedly is counted and opened again after a
 * second.
 */
#include "soak/Terminal.h"

#include "soak/Soak.h"

namespace soak {

void Terminal::connectNow() {
    if (socket_) {
        // The old connection must not report into the new one's state.
        socket_->disconnect(this);
        socket_->abort();
        socket_.release()->deleteLater();
    }
    // Drops bytes of an unfinished item from the old connection, which would otherwise run into
    // the new greeting.
    reader_.clear();
    socket_ = openFrom(address_, port_);
    state_ = State::Greeting;
    eraseFirst_ = true;
    connect(socket_.get(), &QTcpSocket::readyRead, this, [this] { onRead(); });
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { onDisconnected(); });
    // A connection attempt that fails reports an error but no disconnect, so it is passed on here.
    // Errors on an established connection are left to the disconnected signal.
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (socket_ && socket_->state() != QAbstractSocket::ConnectedState) {
            onDisconnected();
        }
    });
}

void Terminal::onDisconnected() {
    if (!socket_ || stopped_) {
        return;
    }
    // Releasing the socket makes socket_ null, so a second report of the same loss returns at the
    // top and is not counted twice.
    auto* gone = socket_.release();
    gone->deleteLater();
    answerTimer_.stop();
    if (state_ == State::Lent) {
        return; // the peer on this address took the connection over, as planned
    }
    Counters& c = server_ == Server::Table ? soak_.table : soak_.relay;
    ++c.unexpectedDrops;
    soak_.problem(QStringLiteral("terminal %1 lost its connection").arg(address_));
    // Must be looked at before the state changes below, as only a code still out makes a lost
    // answer.
    if (state_ == State::Waiting) {
        ++c.lostAnswers;
    }
    state_ = State::Connecting;
    // The state is checked again after the second, since the terminal may have been stopped or
    // connected by then. A failed attempt comes back through onDisconnected(), so it counts as
    // another drop and is retried a second later.
    QTimer::singleShot(1000, this, [this] {
        if (!stopped_ && state_ == State::Connecting) {
            ++(server_ == Server::Table ? soak_.table : soak_.relay).reconnects;
            connectNow();
        }
    });
}

// Pauses nest: two calls need two calls of resume() before the next code goes out. The callback is
// queued, as a code may still be out.
void Terminal::pause(std::function<void()> done) {
    ++paused_;
    pauseDone_.push_back(std::move(done));
    flushPause();
}

void Terminal::resume() {
    // A terminal still Waiting is not started here; answered() carries on with it once its answer
    // is in.
    if (paused_ > 0 && --paused_ == 0 && state_ == State::Ready) {
        sendNext();
    }
}

void Terminal::onRead() {
    reader_.append(socket_->readAll());
    Item item;
    // One read can complete several items. The socket is checked each time because handling an
    // item may end the connection.
    while (socket_ && reader_.next(item)) {
        switch (item.kind) {
        case Item::Greeted:
            if (state_ == State::Greeting) {
                state_ = State::Ready;
                greetedOnce_ = true;
                sendNext();
            } else {
                ++(server_ == Server::Table ? soak_.table : soak_.relay).corrupted;
                soak_.problem(
                    QStringLiteral("%1: a greeting on a greeted connection").arg(address_));
            }
            break;
        case Item::Screen:
            onScreen(item.bytes);
            break;
        case Item::Text:
            onText(item);
            break;
        case Item::Garbage:
            ++(server_ == Server::Table ? soak_.table : soak_.relay).corrupted;
            soak_.problem(QStringLiteral("%1: %2 bytes that are neither a screen nor a text")
                              .arg(address_)
                              .arg(item.bytes.size()));
            break;
        }
    }
}

void Terminal::onText(const Item& item) {
    if (server_ == Server::Relay && item.bytes.startsWith(ClearScreen + "\r\n")) {
        // The offline notice: no search program was connected when the code was relayed.
        ++soak_.relay.offline;
        if (state_ == State::Waiting) {
            answered();
        }
        return;
    }
    ++(server_ == Server::Table ? soak_.table : soak_.relay).corrupted;
    // Percent-encoding keeps control bytes in the text readable in the report.
    soak_.problem(QStringLiteral("%1: text %2 instead of the answer to %3")
                      .arg(address_, QString::fromLatin1(item.bytes.mid(6).toPercentEncoding()),
                           QString::fromLatin1(code_)));
    if (state_ == State::Waiting) {
        answered();
    }
}

void Terminal::onScreen(const QByteArray& screen) {
    Counters& c = server_ == Server::Table ? soak_.table : soak_.relay;
    // Standby leaves the state and the answer timer alone, so a code that is out stays out.
    if (isStandby(screen)) {
        ++c.standby;
        return;
    }
    if (server_ == Server::Table) {
        if (state_ != State::Waiting) {
            ++c.corrupted;
            soak_.problem(QStringLiteral("%1: an answer screen with no code asked").arg(address_));
            return;
        }
        if (soak_.warmUp) {
            soak_.tableScreens.insert(code_, screen);
        } else if (screen == soak_.tableScreens.value(code_)) {
            ++c.answered;
        } else {
            ++c.corrupted;
            const QByteArray other = soak_.codeOfScreen.value(screen);
            soak_.problem(QStringLiteral("%1 asked %2 and got %3")
                              .arg(address_, QString::fromLatin1(code_),
                                   other.isEmpty() ? QStringLiteral("an unknown screen")
                                                   : QStringLiteral("the answer to ") +
                                                         QString::fromLatin1(other)));
        }
        answered();
        return;
    }
    // Relayed: the screen must come from a reply the search program sent for this slot.
    if (soak_.warmUp) {
        if (state_ == State::Waiting) {
            soak_.relayScreens.insert(code_, screen);
            answered();
        }
        return;
    }
    // A reference, so that clearing it below changes the ledger itself.
    auto& outcome = soak_.ledger.outcome[static_cast<std::size_t>(slot())];
    if (!soak_.ledger.take(slot(), screen, soak_.nowMs())) {
        ++c.corrupted;
        soak_.problem(QStringLiteral("relayed %1 (slot %2) shows a screen that no reply gave it")
                          .arg(address_)
                          .arg(slot()));
        return;
    }
    // Only the screen expected for the current code ends the wait. Another screen that the ledger
    // accepts, such as a late reply to an earlier code, counts as shownOther and the timer runs
    // on.
    if (state_ == State::Waiting && !outcome.isEmpty() && screen == outcome) {
        outcome.clear();
        ++soak_.search.shownAsAnswer;
        ++c.answered;
        answered();
    } else {
        ++soak_.search.shownOther;
    }
}

void Terminal::answered() {
    answerTimer_.stop();
    state_ = State::Ready;
    if (paused_) {
        flushPause();
        return;
    }
    const int think = server_ == Server::Table ? soak_.options.thinkMs : soak_.options.relayThinkMs;
    // The pause is random with thinkMs as its mean: 100 gives 0 to 200 ms. Even with 0 the next
    // code goes through the event loop, not straight from the read handler.
    QTimer::singleShot(think > 0 ? randomBelow(2 * think + 1) : 0, this, [this] {
        // A pause and resume during the think time has already sent the next code; the state is
        // then Waiting, and no second code may follow.
        if (state_ == State::Ready && paused_ == 0) {
            sendNext();
        }
    });
}

void Terminal::sendNext() {
    if (stopped_ || paused_ > 0 || !socket_ || soak_.stopping) {
        flushPause();
        return;
    }
    if (soak_.warmUp) {
        // The warm-up asks each code of this terminal's share once.
        const auto& list = server_ == Server::Table ? soak_.codes : soak_.relayCodes;
        const int stride = server_ == Server::Table ? static_cast<int>(soak_.tableTerminals.size())
                                                    : static_cast<int>(soak_.relayTerminals.size());
        auto& screens = server_ == Server::Table ? soak_.tableScreens : soak_.relayScreens;
        code_.clear();
        // Terminal 3 of 32 looks at codes 3, 35, 67 and so on, so no two terminals share a code.
        // One whose answer was lost still has no screen and is asked again.
        for (std::size_t i = static_cast<std::size_t>(index_); i < list.size();
             i += static_cast<std::size_t>(stride)) {
            if (!screens.contains(list[i])) {
                code_ = list[i];
                break;
            }
        }
        if (code_.isEmpty()) {
            return; // share done
        }
    } else {
        code_ = soak_.pickCode(server_);
    }
    QByteArray bytes = code_ + '\r';
    // Applies to the first code of each connection, as connectNow() sets the flag again.
    if (eraseFirst_) {
        bytes.prepend(EraseEntry);
        eraseFirst_ = false;
    }
    state_ = State::Waiting;
    socket_->write(bytes);
    // The table answers at once; a relayed code may get no reply at all (the rules allow a
    // lost reply: the terminal waits, and its next code is a new request).
    answerTimer_.start(server_ == Server::Table ? 30000 : 4000);
}

void Terminal::onAnswerTimeout() {
    if (state_ != State::Waiting) {
        return;
    }
    Counters& c = server_ == Server::Table ? soak_.table : soak_.relay;
    if (server_ == Server::Relay) {
        ++soak_.search.lostReplies;
        // Cleared so that a late reply to this code cannot pass for the answer to the next one.
        soak_.ledger.outcome[static_cast<std::size_t>(slot())].clear();
        answered();
        return;
    }
    ++c.lostAnswers;
    soak_.problem(QStringLiteral("%1: no answer to %2 within 30 s").arg(address_, code_));
    // A new connection: an answer that still comes cannot be taken for the next code's.
    state_ = State::Lent;
    // The state is Lent by now, so a disconnect reported meanwhile is not counted as a drop on top
    // of the lost answer.
    giveBack();
}

} // namespace soak
