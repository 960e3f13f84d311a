#include "soak/SearchProgram.h"

#include "soak/Soak.h"

#include <QTimer>

namespace soak {

std::shared_ptr<SearchProgram::Link> SearchProgram::open(bool persistent) {
    auto link = std::make_shared<Link>();
    link->socket = openFrom(QStringLiteral("127.0.0.1"), soak_.options.searchPort).release();
    link->socket->setParent(this);
    Link* raw = link.get();
    connect(raw->socket, &QTcpSocket::readyRead, this, [this, raw] { onRead(*raw); });
    if (persistent) {
        connect(raw->socket, &QTcpSocket::disconnected, this, [this] {
            soak_.problem(QStringLiteral("the relay closed a search program's connection"));
        });
        links_.push_back(link);
    }
    return link;
}

void SearchProgram::start() {
    // Two lasting connections: requests go to the newest, replies may come on either, and
    // a third one opened and cut mid-reply never leaves the relay without a program.
    open(true);
    QTimer::singleShot(200, this, [this] { open(true); });
}

void SearchProgram::onRead(Link& link) {
    link.requests.append(link.socket->readAll());
    QByteArray& r = link.requests;
    for (;;) {
        const qsizetype semicolon = r.indexOf(';');
        if (semicolon < 0 || r.size() < semicolon + 1 + CodeLength) {
            return;
        }
        bool number = false;
        const int slot = r.left(semicolon).toInt(&number);
        const QByteArray code = r.mid(semicolon + 1, CodeLength);
        r.remove(0, semicolon + 1 + CodeLength);
        if (!number) {
            soak_.problem(QStringLiteral("the relay sent a request without a slot"));
            ++soak_.search.misrouted;
            continue;
        }
        onRequest(slot, code);
    }
}

void SearchProgram::onRequest(int slot, const QByteArray& code) {
    ++soak_.search.requests;
    Terminal* terminal = soak_.relayTerminalOfSlot(slot);
    if (terminal == nullptr || !terminal->waiting() || terminal->pendingCode() != code) {
        ++soak_.search.misrouted;
        soak_.problem(QStringLiteral("request %1;%2 matches no waiting terminal")
                          .arg(slot)
                          .arg(QString::fromLatin1(code)));
        return;
    }
    if (soak_.warmUp || stopped_) {
        reply(slot, code);
        return;
    }
    // A mix of malformed replies around the correct one; each malformed kind is one whose
    // effect the relay's reply rules fix (ignored, or the not-found screen).
    const int dice = randomBelow(100);
    auto then = [this, slot, code](int delay) {
        QTimer::singleShot(delay, this, [this, slot, code] { reply(slot, code); });
    };
    if (dice < 65) {
        reply(slot, code);
    } else if (dice < 72) {
        ++soak_.search.garbage;
        QByteArray junk = randomBytes(1 + randomBelow(300));
        junk[0] = static_cast<char>('a' + randomBelow(26)); // not a slot number: ignored
        sendAlone(junk);
        then(30);
    } else if (dice < 76) {
        ++soak_.search.overlong;
        // Letters only, so that no piece the relay reads of it starts like a slot number.
        QByteArray line(64 * 1024 + randomBelow(200 * 1024), 'Q');
        line.append(";\r\n");
        sendAlone(line);
        then(60);
    } else if (dice < 82) {
        ++soak_.search.otherSlot;
        // A reply for a slot that did not ask: shown there all the same.
        const int other = randomBelow(32);
        const QByteArray otherCode = soak_.relayCodes[static_cast<std::size_t>(
            randomBelow(static_cast<int>(soak_.relayCodes.size())))];
        const QByteArray line = soak_.products.value(otherCode);
        if (other < static_cast<int>(soak_.relayTerminals.size())) {
            soak_.ledger.expect(other, soak_.relayScreens.value(otherCode), soak_.nowMs());
        }
        send(QByteArray::number(other) + ';' + (line.isEmpty() ? otherCode + ";;;;" : line + ';'),
             0);
        then(30);
    } else if (dice < 87) {
        ++soak_.search.badSlot;
        static const char* bad[] = {"32;", ";", "x;", "-1;", "1x;", "99999999999;", " 1;"};
        sendAlone(QByteArray(bad[randomBelow(7)]) + code + ";PRODUTO;100;NOTA;");
        then(30);
    } else if (dice < 90) {
        cutReply(slot, code);
    } else if (dice < 92) {
        ++soak_.search.silent; // no reply at all: the terminal waits
    } else {
        reply(slot, code);
    }
}

void SearchProgram::reply(int slot, const QByteArray& code) {
    if (stopped_) {
        return;
    }
    const QByteArray line = soak_.products.value(code);
    QByteArray bytes =
        QByteArray::number(slot) + ';' + (line.isEmpty() ? code + ";;;;" : line + ';');
    if (!soak_.warmUp) {
        const int variant = randomBelow(100);
        if (variant < 15) {
            ++soak_.search.lineEnds; // anything after the fifth ";" is ignored
            bytes.append(variant < 8 ? "\r\n" : "\n");
        } else if (variant < 25 && line.endsWith(';')) {
            // The line of a product without a note ends "price;": the reply without its
            // last ";" loses only the (empty) note.
            ++soak_.search.noFinalSemicolon;
            bytes.chop(1);
            // Alone: a reply read together with the next one would take that one's slot
            // number into its note, as the relay's one-reply-per-read rule allows.
            soak_.ledger.expect(slot, soak_.relayScreens.value(code), soak_.nowMs());
            soak_.ledger.outcome[static_cast<std::size_t>(slot)] = soak_.relayScreens.value(code);
            sendAlone(bytes);
            return;
        } else if (variant < 28) {
            ++soak_.search.trailingFlood;
            bytes.append(QByteArray(64 * 1024, 'Z'));
            soak_.ledger.expect(slot, soak_.relayScreens.value(code), soak_.nowMs());
            soak_.ledger.outcome[static_cast<std::size_t>(slot)] = soak_.relayScreens.value(code);
            sendAlone(bytes);
            return;
        } else {
            ++soak_.search.correct;
        }
        soak_.ledger.expect(slot, soak_.relayScreens.value(code), soak_.nowMs());
        soak_.ledger.outcome[static_cast<std::size_t>(slot)] = soak_.relayScreens.value(code);
    }
    send(bytes, randomBelow(3));
}

void SearchProgram::send(const QByteArray& bytes, int delayMs) {
    // Replies may come on any connection of the program.
    std::vector<QTcpSocket*> open;
    for (const auto& link : links_) {
        if (link->socket->state() == QAbstractSocket::ConnectedState) {
            open.push_back(link->socket);
        }
    }
    if (open.empty()) {
        return;
    }
    QTcpSocket* socket = open[static_cast<std::size_t>(randomBelow(static_cast<int>(open.size())))];
    QPointer<QTcpSocket> target(socket);
    if (delayMs == 0) {
        socket->write(bytes);
        return;
    }
    QTimer::singleShot(delayMs, this, [target, bytes] {
        if (target) {
            target->write(bytes);
        }
    });
}

void SearchProgram::cutReply(int slot, const QByteArray& code) {
    ++soak_.search.cut;
    // A program that dies mid-reply: the piece that arrived, cut inside the description,
    // has no field after the code closed by ";", so it shows the not-found screen.
    const QByteArray line = soak_.products.value(code);
    const QByteArray piece =
        QByteArray::number(slot) + ';' + code + ';' +
        (line.isEmpty() ? QByteArray("SEM") : line.split(';').value(1).left(5));
    soak_.ledger.expect(slot, soak_.relayNotFound, soak_.nowMs());
    soak_.ledger.outcome[static_cast<std::size_t>(slot)] = soak_.relayNotFound;
    sendAlone(piece);
}

void SearchProgram::sendAlone(const QByteArray& bytes) {
    // On a connection of its own, closed after the bytes: the relay reads a message longer
    // than its read block in pieces, each taken as a reply, and a piece that began inside a
    // later message could start like a slot number. A fresh connection starts every read
    // sequence at the message's first byte.
    const std::shared_ptr<Link> link = open(false);
    QTcpSocket* socket = link->socket;
    connect(socket, &QTcpSocket::connected, this, [socket, bytes] {
        socket->write(bytes);
        // Requests that reach this connection before the close are still answered.
        QTimer::singleShot(20, socket, [socket] { socket->disconnectFromHost(); });
    });
    // The link lives as long as its socket's signals may use it.
    connect(socket, &QTcpSocket::disconnected, this, [socket, link] { socket->deleteLater(); });
    connect(socket, &QTcpSocket::errorOccurred, this, [socket, link](QAbstractSocket::SocketError) {
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        }
    });
}

} // namespace soak
