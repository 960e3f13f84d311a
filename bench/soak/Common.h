#pragma once

// What the parts of the soak client share: its options and counters, the codes' length,
// the random source, the standby test and the sockets bound to a chosen loopback address.

#include "FrameReader.h"
#include "ProcSampler.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QTcpSocket>
#include <memory>

namespace soak {

using bench::ClearScreen;
using bench::FrameReader;
using bench::Greeting;
using bench::Header;
using bench::Item;
using bench::ProcessSample;
using bench::SampleProcess;
using bench::ScreenBytes;
using bench::Trailer;

// Erases up to 14 typed digits without completing a code: the entry of a slot carries over
// from a peer that used the same address before, and must start empty.
inline const QByteArray EraseEntry(14, '\b');
// Codes are 13 digits: a request "slot;code" of the relay has no end mark, so the fake
// search program splits coalesced requests by this length.
constexpr int CodeLength = 13;

QRandomGenerator& rng();
int randomBelow(int n);
QByteArray randomBytes(int count);

// A standby screen of the soak is drawn inverted: every dot of its top row is set. An answer
// screen (white background, text below row 0) has that row clear.
bool isStandby(const QByteArray& screen);

struct Options {
    QString codes;
    QString table;
    quint16 port = 0;
    long pid = 0;
    quint16 relayPort = 0;
    quint16 searchPort = 0;
    long relayPid = 0;
    int seconds = 600;
    int relayTerminals = 4;
    int thinkMs = 2;
    int relayThinkMs = 20;
    // Descriptors that come and go with no connection: the product table's descriptor kept
    // by its index (none while a just-rewritten table is scanned), the index worker's one
    // during a build, and the query log's journal during a write; and one spare.
    int fdSlack = 4;
};

struct Counters {
    long answered = 0;
    long corrupted = 0;
    long lostAnswers = 0;     // table: an answer that never came (a rule broken)
    long unexpectedDrops = 0; // a terminal's connection closed by the server unasked
    long standby = 0;
    long reconnects = 0;
    long offline = 0; // relayed: the offline notice instead of an answer
};

struct RelayCounters {
    long requests = 0;
    long misrouted = 0; // a request for a slot whose terminal did not send that code
    long shownAsAnswer = 0;
    long shownOther = 0; // unsolicited or late replies, shown as the rules say
    long lostReplies = 0;
    long offline = 0;
    long correct = 0, lineEnds = 0, noFinalSemicolon = 0, trailingFlood = 0;
    long garbage = 0, overlong = 0, otherSlot = 0, badSlot = 0, cut = 0, silent = 0;
};

struct AbuseCounters {
    long dropConnects = 0, idleHeld = 0, randomKb = 0, halfCloses = 0, resets = 0;
    long neverReadCodes = 0, reconnectLoops = 0, borrowed = 0;
    double refusedFloodMb = 0, slotFloodMb = 0, slotFloodSeconds = 0;
};

// A socket bound to a chosen loopback address. Qt objects own nothing here but the socket.
std::unique_ptr<QTcpSocket> openFrom(const QString& address, quint16 port, int receiveBuffer = 0);
// Drops the connection with a reset.
void resetConnection(QTcpSocket* socket);

} // namespace soak
