// The abusive peers of the soak: connect-and-drop, idle holders, random bytes, floods,
// half-close, resets, never-reading clients, and peers taking over a terminal's address.

#include "soak/Soak.h"

#include <QFile>
#include <sys/socket.h>

namespace soak {

// Peers from addresses beyond the 32 terminals: the server refuses them (no greeting, bytes
// never read) and must neither stall nor grow on them.
void Soak::startAbuse() {
    int next = 0;
    auto refusedAddress = [&next] { return QStringLiteral("127.0.2.%1").arg(2 + (next++ % 200)); };

    // Idle holders for the whole run.
    for (int i = 0; i < 8; ++i) {
        refusedPeers_.push_back(openFrom(refusedAddress(), options.port));
        ++abuse.idleHeld;
    }
    auto every = [this](int ms, std::function<void()> work) {
        auto timer = std::make_unique<QTimer>();
        timer->start(ms);
        connect(timer.get(), &QTimer::timeout, this, std::move(work));
        timers_.push_back(std::move(timer));
    };
    // Connect and drop: FIN, RST, or a few bytes first.
    every(200, [this, next]() mutable {
        auto* socket =
            openFrom(QStringLiteral("127.0.3.%1").arg(2 + (next++ % 200)), options.port).release();
        ++abuse.dropConnects;
        const int how = randomBelow(3);
        connect(socket, &QTcpSocket::connected, socket, [socket, how] {
            if (how == 1) {
                socket->write(randomBytes(100));
                socket->flush();
            }
            if (how == 2) {
                resetConnection(socket);
            } else {
                socket->disconnectFromHost();
            }
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    });
    // Random bytes, kept flowing while the socket takes them.
    {
        QTcpSocket* random = openFrom(refusedAddress(), options.port).release();
        refusedPeers_.emplace_back(random);
        every(100, [this, random] {
            if (random->state() == QAbstractSocket::ConnectedState &&
                random->bytesToWrite() < 64 * 1024) {
                random->write(randomBytes(4096));
                abuse.randomKb += 4;
            }
        });
    }
    // Half-close: a code, then the write side shut; nothing comes back to a refused peer.
    every(5000, [this, next]() mutable {
        auto* socket =
            openFrom(QStringLiteral("127.0.4.%1").arg(2 + (next++ % 200)), options.port).release();
        connect(socket, &QTcpSocket::connected, socket, [this, socket] {
            socket->write(codes.front() + '\r');
            socket->flush();
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
            ++abuse.halfCloses;
            QTimer::singleShot(2000, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
        });
    });
    // A 100 MB flood on a refused connection: the server never reads it, so it stalls once
    // the buffers are full; what it took is reported.
    {
        QTcpSocket* flood = openFrom(refusedAddress(), options.port).release();
        refusedPeers_.emplace_back(flood);
        auto written = std::make_shared<qint64>(0);
        auto lastProgress = std::make_shared<qint64>(nowMs());
        auto* timer = new QTimer(this);
        timer->start(20);
        connect(timer, &QTimer::timeout, this, [this, flood, written, lastProgress, timer] {
            if (flood->state() != QAbstractSocket::ConnectedState) {
                return;
            }
            const qint64 before = flood->bytesToWrite();
            if (before < 1024 * 1024 && *written < 100LL * 1024 * 1024) {
                flood->write(QByteArray(256 * 1024, 'F'));
                *written += 256 * 1024;
                *lastProgress = nowMs();
            }
            abuse.refusedFloodMb =
                static_cast<double>(*written - flood->bytesToWrite()) / 1048576.0;
            if (*written >= 100LL * 1024 * 1024 || nowMs() - *lastProgress > 10000) {
                timer->stop();
            }
        });
    }
    // Peers on the terminals' own addresses, one at a time: each takes over a terminal's
    // connection (the server closes the older one) and the terminal comes back after it.
    QTimer::singleShot(1000, this, [this] { borrowNext(); });
    // The table rewritten in place, between queries.
    every(7000, [this] { rewriteInPlace(); });
}

void Soak::borrowNext() {
    if (stopping) {
        return;
    }
    Terminal* terminal = tableTerminals[static_cast<std::size_t>(nextBorrow_++ % 32)].get();
    const qint64 elapsed = nowMs() - soakStartMs_;
    const qint64 total = static_cast<qint64>(options.seconds) * 1000;
    // The 100 MB floods from a terminal's address: at a third and at two thirds of the run
    // (one in a short run).
    int task = borrowTask_++ % 5;
    if ((floodsDone_ == 0 && elapsed > total / 3) ||
        (floodsDone_ == 1 && total >= 300000 && elapsed > 2 * total / 3)) {
        task = 5;
        ++floodsDone_;
    }
    terminal->pause([this, terminal, task] {
        terminal->lend();
        ++abuse.borrowed;
        auto once = std::make_shared<bool>(false);
        borrowDone_ = [this, terminal, once] {
            if (*once) {
                return;
            }
            *once = true;
            terminal->giveBack();
            QTimer::singleShot(2000, this, [this, terminal] {
                terminal->resume();
                borrowNext();
            });
        };
        auto finished = borrowDone_;
        const QString address = terminal->address();
        switch (task) {
        case 0: { // Reset mid-answer, five times: RST while a screen is on its way.
            auto round = std::make_shared<std::function<void(int)>>();
            *round = [this, address, finished, round](int left) {
                if (left == 0 || stopping) {
                    finished();
                    return;
                }
                // A small receive window and read buffer hold the screen back in the
                // server's queue when the reset comes.
                QTcpSocket* socket = borrowSocket(address, 1024);
                socket->setReadBufferSize(16);
                auto received = std::make_shared<qint64>(0);
                auto asked = std::make_shared<bool>(false);
                auto next = [this, socket, round, left] {
                    resetConnection(socket);
                    socket->deleteLater();
                    QTimer::singleShot(100, this, [round, left] { (*round)(left - 1); });
                };
                connect(
                    socket, &QTcpSocket::readyRead, socket, [this, socket, received, asked, next] {
                        *received += socket->read(16).size();
                        if (!*asked && *received >= ClearScreen.size() + Greeting.size()) {
                            *asked = true;
                            *received = 0;
                            socket->write(EraseEntry +
                                          codes[static_cast<std::size_t>(randomBelow(64))] + '\r');
                        } else if (*asked && *received > 0) {
                            ++abuse.resets;
                            next();
                        }
                    });
                // No screen within 3 s: reset all the same.
                QTimer::singleShot(3000, socket, next);
            };
            (*round)(5);
            break;
        }
        case 1: { // Half-close: a code, then the write side shut; read what comes.
            QTcpSocket* socket = borrowSocket(address);
            connect(socket, &QTcpSocket::connected, socket, [this, socket] {
                socket->write(EraseEntry + codes.front() + '\r');
                socket->flush();
                ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
                ++abuse.halfCloses;
            });
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            QTimer::singleShot(3000, this, [socket, finished] {
                socket->abort();
                socket->deleteLater();
                finished();
            });
            break;
        }
        case 2: { // Never reads: codes for 20 s while the server's sends pile up.
            QTcpSocket* socket = borrowSocket(address, 4096);
            socket->setReadBufferSize(1);
            auto* timer = new QTimer(socket);
            timer->start(10);
            connect(timer, &QTimer::timeout, socket, [this, socket] {
                if (socket->state() == QAbstractSocket::ConnectedState &&
                    socket->bytesToWrite() < 4096) {
                    socket->write(codes[static_cast<std::size_t>(randomBelow(64))] + '\r');
                    ++abuse.neverReadCodes;
                }
            });
            QTimer::singleShot(20000, this, [socket, finished] {
                socket->abort();
                socket->deleteLater();
                finished();
            });
            break;
        }
        case 3: { // Random bytes, 1 MB, answers read and dropped.
            QTcpSocket* socket = borrowSocket(address);
            auto left = std::make_shared<int>(256);
            auto* timer = new QTimer(socket);
            timer->start(5);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(timer, &QTimer::timeout, socket, [this, socket, left, timer, finished] {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    return;
                }
                if (*left == 0 || stopping) {
                    timer->stop();
                    socket->disconnectFromHost();
                    socket->deleteLater();
                    finished();
                    return;
                }
                if (socket->bytesToWrite() < 16384) {
                    socket->write(randomBytes(4096));
                    abuse.randomKb += 4;
                    --*left;
                }
            });
            break;
        }
        case 4: { // Reconnect loop: twenty connections from the address, each dropped.
            auto round = std::make_shared<std::function<void(int)>>();
            *round = [this, address, finished, round](int left) {
                if (left == 0) {
                    ++abuse.reconnectLoops;
                    finished();
                    return;
                }
                QTcpSocket* socket = borrowSocket(address);
                connect(socket, &QTcpSocket::connected, socket, [socket, left] {
                    if (left % 2 == 0) {
                        resetConnection(socket);
                    } else {
                        socket->disconnectFromHost();
                    }
                    socket->deleteLater();
                });
                QTimer::singleShot(50, this, [round, left] { (*round)(left - 1); });
            };
            (*round)(20);
            break;
        }
        default: { // 100 MB flood of non-key bytes, with a CR every 4 KB (an empty code).
            QTcpSocket* socket = borrowSocket(address);
            const qint64 began = nowMs();
            auto written = std::make_shared<qint64>(0);
            QByteArray chunk(64 * 1024, 'k');
            for (int i = 4095; i < chunk.size(); i += 4096) {
                chunk[i] = '\r';
            }
            auto* timer = new QTimer(socket);
            timer->start(2);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(timer, &QTimer::timeout, socket,
                    [this, socket, written, timer, finished, chunk, began] {
                        if (socket->state() != QAbstractSocket::ConnectedState) {
                            return;
                        }
                        const bool done =
                            *written >= 100LL * 1024 * 1024 || nowMs() - began > 180000 || stopping;
                        const double mb =
                            static_cast<double>(*written - socket->bytesToWrite()) / 1048576.0;
                        abuse.slotFloodMb = floodMbBefore_ + mb;
                        abuse.slotFloodSeconds =
                            floodSecondsBefore_ + static_cast<double>(nowMs() - began) / 1000.0;
                        if (done && socket->bytesToWrite() == 0) {
                            floodMbBefore_ = abuse.slotFloodMb;
                            floodSecondsBefore_ = abuse.slotFloodSeconds;
                            timer->stop();
                            socket->disconnectFromHost();
                            socket->deleteLater();
                            finished();
                            return;
                        }
                        while (!done && socket->bytesToWrite() < 1024 * 1024 &&
                               *written < 100LL * 1024 * 1024) {
                            socket->write(chunk);
                            *written += chunk.size();
                        }
                    });
            break;
        }
        }
    });
}

} // namespace soak
