// Soak and abuse client for two running plinvard servers, speaking to them only over the
// network: a product-table server with 32 querying terminals and a crowd of abusive peers,
// and an external-search server ("Rede") with a few terminals and a fake search program
// that mixes malformed replies into correct ones. Every answer is compared byte for byte
// with the screen captured for its code in a warm-up phase; the servers' resident memory
// and open descriptors are sampled after the warm-up, once the load has settled (after the
// first minute, or the first third of a shorter run), every 20 s and at the end.
//
//   soak_client --codes FILE --table FILE --port P --pid PID
//               --relay-port P2 --search-port P3 --relay-pid PID2
//               [--seconds 600] [--relay-terminals 4] [--think-ms 2] [--relay-think-ms 20]
//               [--fd-slack 4]
//   soak_client --self-check      checks its own stream reader and verdict rules
//
// The table server must show standby screens drawn inverted (Invertido=1): their top dot
// row is set, which no answer screen has, and that tells a standby screen from an answer
// (the warm-up checks it). Exit status 0 when every rule held, 2 when one was broken, 1
// when the run could not be set up.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

constexpr int ScreenBytes = 1053;
const QByteArray Header("\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024", 25);
const QByteArray Trailer("\x1b[4i", 4);
const QByteArray ClearScreen("\x1b[H\x1b[J");
const QByteArray Greeting("\x1b[1m\r\n\r\n     AGUARDE...");
// Erases up to 14 typed digits without completing a code: the entry of a slot carries over
// from a peer that used the same address before, and must start empty.
const QByteArray EraseEntry(14, '\b');
// Codes are 13 digits: a request "slot;code" of the relay has no end mark, so the fake
// search program splits coalesced requests by this length.
constexpr int CodeLength = 13;

QRandomGenerator& rng() {
    static QRandomGenerator generator(20261215);
    return generator;
}

int randomBelow(int n) {
    return n <= 1 ? 0 : static_cast<int>(rng().bounded(n));
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(rng().bounded(256));
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------
// What a terminal reads: bitmap screens and short texts that only the escape commands
// delimit (a text ends where the next command begins).

struct Item {
    enum Kind { Screen, Greeted, Text, Garbage } kind;
    QByteArray bytes;
};

class StreamReader {
public:
    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    void clear() { buffer_.clear(); }
    // The next complete item; with flush, a text or fragment at the end counts as complete.
    bool next(Item& item, bool flush = false) {
        if (buffer_.isEmpty()) {
            return false;
        }
        const qsizetype n = buffer_.size();
        if (Header.startsWith(buffer_.left(Header.size()))) {
            if (n < ScreenBytes) {
                return flush ? take(Item::Garbage, n, item) : false;
            }
            const bool whole = buffer_.mid(ScreenBytes - Trailer.size(), Trailer.size()) == Trailer;
            return take(whole ? Item::Screen : Item::Garbage, ScreenBytes, item);
        }
        if (ClearScreen.startsWith(buffer_.left(ClearScreen.size()))) {
            if (n < ClearScreen.size()) {
                return flush ? take(Item::Garbage, n, item) : false;
            }
            const QByteArray rest = buffer_.mid(ClearScreen.size(), Greeting.size());
            if (Greeting.startsWith(rest) && (rest.size() == Greeting.size() || !flush)) {
                return rest.size() == Greeting.size()
                           ? take(Item::Greeted, ClearScreen.size() + Greeting.size(), item)
                           : false;
            }
            const qsizetype escape = buffer_.indexOf('\x1b', ClearScreen.size());
            if (escape < 0) {
                return flush ? take(Item::Text, n, item) : false;
            }
            return take(Item::Text, escape, item);
        }
        const qsizetype escape = buffer_.indexOf('\x1b', 1);
        return take(Item::Garbage, escape < 0 ? n : escape, item);
    }

private:
    bool take(Item::Kind kind, qsizetype count, Item& item) {
        item.kind = kind;
        item.bytes = buffer_.left(count);
        buffer_.remove(0, count);
        return true;
    }
    QByteArray buffer_;
};

// A standby screen of the soak is drawn inverted: every dot of its top row is set. An answer
// screen (white background, text below row 0) has that row clear.
bool isStandby(const QByteArray& screen) {
    int set = 0;
    for (int column = 0; column < 128; ++column) {
        set += (static_cast<unsigned char>(screen[Header.size() + column]) & 1) != 0;
    }
    return set >= 120;
}

// ---------------------------------------------------------------------------------------
// Process figures from /proc.

struct ProcessSample {
    long rssKb = -1;
    long anonKb = -1; // the part no file backs: heap, stacks (the rest is mostly libraries)
    int fds = -1;
    QByteArray startTime; // field 22 of /proc/PID/stat: changes when the pid is reused
};

ProcessSample sample(long pid) {
    ProcessSample s;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                s.rssKb = line.mid(6).trimmed().split(' ').first().toLong();
            } else if (line.startsWith("RssAnon:")) {
                s.anonKb = line.mid(8).trimmed().split(' ').first().toLong();
            }
        }
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (fds.exists()) {
        s.fds = static_cast<int>(
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The command name may hold blanks: count fields after its closing parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 19) {
            s.startTime = fields[19];
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------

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

class Soak;

// A socket bound to a chosen loopback address. Qt objects own nothing here but the socket.
std::unique_ptr<QTcpSocket> openFrom(const QString& address, quint16 port, int receiveBuffer = 0) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(address), 0);
    if (receiveBuffer > 0) {
        // Applied to the bound descriptor before the connection exists, so the window is small.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
    }
    socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return socket;
}

void resetConnection(QTcpSocket* socket) {
    // SO_LINGER 0: close() sends RST instead of FIN.
    const struct linger hard { 1, 0 };
    if (socket->socketDescriptor() >= 0) {
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                     sizeof hard);
    }
    socket->abort();
}

// ---------------------------------------------------------------------------------------
// Expected screens of the relayed terminals: each reply the fake search program sends that
// the rules make visible adds the screen it must produce to its slot's list.

struct Ledger {
    struct Entry {
        QByteArray screen;
        qint64 sentMs;
    };
    std::vector<std::deque<Entry>> bySlot{32};
    // The screen the pending request of each slot is to end with, once a reply was sent.
    std::vector<QByteArray> outcome{32};

    void expect(int slot, const QByteArray& screen, qint64 nowMs) {
        bySlot[static_cast<std::size_t>(slot)].push_back({screen, nowMs});
    }
    // Removes one expected occurrence of screen; false when the slot was never sent a reply
    // that gives it.
    bool take(int slot, const QByteArray& screen, qint64 nowMs) {
        auto& list = bySlot[static_cast<std::size_t>(slot)];
        // A reply lost to coalescing never shows; its entry goes after a minute.
        while (!list.empty() && nowMs - list.front().sentMs > 60000) {
            list.pop_front();
        }
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->screen == screen) {
                list.erase(it);
                return true;
            }
        }
        return false;
    }
};

// ---------------------------------------------------------------------------------------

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
    StreamReader reader_;
    QTimer answerTimer_;
    State state_ = State::Idle;
    QByteArray code_;
    bool eraseFirst_ = false;
    int paused_ = 0;
    bool stopped_ = false;
    bool greetedOnce_ = false;
    std::vector<std::function<void()>> pauseDone_;
};

// The fake external search program: answers the relayed requests, mostly correctly.
class SearchProgram : public QObject {
public:
    explicit SearchProgram(Soak& soak) : soak_(soak) {}
    void start();
    // No more replies; the lasting connections stay open for the final sample.
    void stop() { stopped_ = true; }

private:
    struct Link {
        QTcpSocket* socket; // a child of the program
        QByteArray requests;
    };
    std::shared_ptr<Link> open(bool persistent);
    void onRead(Link& link);
    void onRequest(int slot, const QByteArray& code);
    void reply(int slot, const QByteArray& code);
    void send(const QByteArray& bytes, int delayMs);
    void cutReply(int slot, const QByteArray& code);
    void sendAlone(const QByteArray& bytes);

    Soak& soak_;
    std::vector<std::shared_ptr<Link>> links_; // the lasting connections
    bool stopped_ = false;
};

class Soak : public QObject {
public:
    Options options;
    Counters table;
    Counters relay;
    RelayCounters search;
    AbuseCounters abuse;
    Ledger ledger;
    QElapsedTimer clock;
    bool warmUp = true;
    bool stopping = false;
    std::vector<QByteArray> codes;              // distinct codes of the table terminals
    std::vector<QByteArray> relayCodes;         // the relayed terminals' share
    QHash<QByteArray, QByteArray> tableScreens; // code -> its answer screen (table server)
    QHash<QByteArray, QByteArray> relayScreens; // code -> its answer screen (relay server)
    QHash<QByteArray, QByteArray> codeOfScreen; // table answer screen -> a code giving it
    QHash<QByteArray, QByteArray> products;     // code -> product line (the table)
    QByteArray relayNotFound;
    std::vector<std::unique_ptr<Terminal>> tableTerminals;
    std::vector<std::unique_ptr<Terminal>> relayTerminals;
    std::unique_ptr<SearchProgram> searchProgram;
    std::vector<QString> problems;
    int standbyVerified = 0;
    long inPlaceRewrites = 0;

    qint64 nowMs() const { return clock.elapsed(); }
    void problem(const QString& text) {
        if (problems.size() < 12) {
            problems.push_back(text);
            std::fprintf(stderr, "soak: %s\n", qPrintable(text));
        }
    }
    const QByteArray& pickCode(Terminal::Server server) {
        const auto& list = server == Terminal::Server::Table ? codes : relayCodes;
        return list[static_cast<std::size_t>(randomBelow(static_cast<int>(list.size())))];
    }
    Terminal* relayTerminalOfSlot(int slot) {
        return slot >= 0 && slot < static_cast<int>(relayTerminals.size())
                   ? relayTerminals[static_cast<std::size_t>(slot)].get()
                   : nullptr;
    }

    bool run();

private:
    void warmUpTable(std::function<void()> done);
    void warmUpRelay(std::function<void()> done);
    void finishWarmUp(std::vector<std::unique_ptr<Terminal>>& terminals,
                      std::function<bool()> complete, std::function<QString()> incomplete,
                      std::function<void()> done);
    void startAbuse();
    void borrowNext();
    // A peer on a lent terminal's address; aborted at the end of the run.
    QTcpSocket* borrowSocket(const QString& address, int receiveBuffer = 0) {
        QTcpSocket* socket = openFrom(address, options.port, receiveBuffer).release();
        socket->setParent(this);
        borrowSockets_.erase(std::remove(borrowSockets_.begin(), borrowSockets_.end(), nullptr),
                             borrowSockets_.end());
        borrowSockets_.emplace_back(socket);
        return socket;
    }
    void rewriteInPlace();
    void finish();

    // Before the abuse, once settled, and the highest resident size seen since settling.
    ProcessSample tableStart_, relayStart_, tableSettled_, relaySettled_;
    long tableHighestKb_ = 0, relayHighestKb_ = 0;
    int settleSeconds_ = 0;
    std::vector<std::unique_ptr<QTcpSocket>> refusedPeers_;
    std::vector<std::unique_ptr<QTimer>> timers_;
    std::vector<QPointer<QTcpSocket>> borrowSockets_;
    std::function<void()> borrowDone_; // gives the lent terminal back, once
    int nextBorrow_ = 0;
    int borrowTask_ = 0;
    int floodsDone_ = 0;
    double floodMbBefore_ = 0, floodSecondsBefore_ = 0; // of the floods that ended
    int exitCode_ = 0;
    qint64 soakStartMs_ = 0;
};

// ---------------------------------------------------------------------------------------
// Terminal

void Terminal::connectNow() {
    if (socket_) {
        // The old connection must not report into the new one's state.
        socket_->disconnect(this);
        socket_->abort();
        socket_.release()->deleteLater();
    }
    reader_.clear();
    socket_ = openFrom(address_, port_);
    state_ = State::Greeting;
    eraseFirst_ = true;
    connect(socket_.get(), &QTcpSocket::readyRead, this, [this] { onRead(); });
    connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { onDisconnected(); });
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
    auto* gone = socket_.release();
    gone->deleteLater();
    answerTimer_.stop();
    if (state_ == State::Lent) {
        return; // the peer on this address took the connection over, as planned
    }
    Counters& c = server_ == Server::Table ? soak_.table : soak_.relay;
    ++c.unexpectedDrops;
    soak_.problem(QStringLiteral("terminal %1 lost its connection").arg(address_));
    if (state_ == State::Waiting) {
        ++c.lostAnswers;
    }
    state_ = State::Connecting;
    QTimer::singleShot(1000, this, [this] {
        if (!stopped_ && state_ == State::Connecting) {
            ++(server_ == Server::Table ? soak_.table : soak_.relay).reconnects;
            connectNow();
        }
    });
}

void Terminal::pause(std::function<void()> done) {
    ++paused_;
    pauseDone_.push_back(std::move(done));
    flushPause();
}

void Terminal::resume() {
    if (paused_ > 0 && --paused_ == 0 && state_ == State::Ready) {
        sendNext();
    }
}

void Terminal::onRead() {
    reader_.append(socket_->readAll());
    Item item;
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
    soak_.problem(QStringLiteral("%1: text %2 instead of the answer to %3")
                      .arg(address_, QString::fromLatin1(item.bytes.mid(6).toPercentEncoding()),
                           QString::fromLatin1(code_)));
    if (state_ == State::Waiting) {
        answered();
    }
}

void Terminal::onScreen(const QByteArray& screen) {
    Counters& c = server_ == Server::Table ? soak_.table : soak_.relay;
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
    auto& outcome = soak_.ledger.outcome[static_cast<std::size_t>(slot())];
    if (!soak_.ledger.take(slot(), screen, soak_.nowMs())) {
        ++c.corrupted;
        soak_.problem(QStringLiteral("relayed %1 (slot %2) shows a screen that no reply gave it")
                          .arg(address_)
                          .arg(slot()));
        return;
    }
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
    QTimer::singleShot(think > 0 ? randomBelow(2 * think + 1) : 0, this, [this] {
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
        soak_.ledger.outcome[static_cast<std::size_t>(slot())].clear();
        answered();
        return;
    }
    ++c.lostAnswers;
    soak_.problem(QStringLiteral("%1: no answer to %2 within 30 s").arg(address_, code_));
    // A new connection: an answer that still comes cannot be taken for the next code's.
    state_ = State::Lent;
    giveBack();
}

// ---------------------------------------------------------------------------------------
// SearchProgram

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

// ---------------------------------------------------------------------------------------
// Soak

bool Soak::run() {
    QFile codesFile(options.codes);
    QFile tableFile(options.table);
    if (!codesFile.open(QIODevice::ReadOnly) || !tableFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "soak_client: cannot read the codes or the table\n");
        exitCode_ = 1;
        return false;
    }
    for (const QByteArray& line : tableFile.readAll().split('\n')) {
        const QByteArray product = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype semicolon = product.indexOf(';');
        if (semicolon == CodeLength) {
            products.insert(product.left(semicolon), product);
        }
    }
    QSet<QByteArray> seen;
    for (const QByteArray& line : codesFile.readAll().split('\n')) {
        const QByteArray code = line.trimmed();
        if (code.size() == CodeLength && !seen.contains(code)) {
            seen.insert(code);
            codes.push_back(code);
        }
    }
    if (codes.size() < 64 || products.isEmpty()) {
        std::fprintf(stderr, "soak_client: need at least 64 distinct 13-digit codes\n");
        exitCode_ = 1;
        return false;
    }
    // The relayed terminals ask a share that holds found and not-found codes alike.
    for (std::size_t i = 0; i < codes.size() && relayCodes.size() < 160; ++i) {
        relayCodes.push_back(codes[i]);
    }
    clock.start();
    for (int i = 0; i < 32; ++i) {
        tableTerminals.push_back(std::make_unique<Terminal>(*this, Terminal::Server::Table, i,
                                                            QStringLiteral("127.0.0.%1").arg(2 + i),
                                                            options.port));
    }
    for (int i = 0; i < options.relayTerminals; ++i) {
        relayTerminals.push_back(std::make_unique<Terminal>(*this, Terminal::Server::Relay, i,
                                                            QStringLiteral("127.0.1.%1").arg(2 + i),
                                                            options.relayPort));
    }
    searchProgram = std::make_unique<SearchProgram>(*this);
    searchProgram->start();
    warmUpTable([this] {
        warmUpRelay([this] {
            // The reference screens are known: check that they can be told apart.
            QSet<QByteArray> foundScreens;
            QByteArray notFound;
            bool ok = true;
            for (auto it = tableScreens.cbegin(); it != tableScreens.cend(); ++it) {
                if (isStandby(it.value())) {
                    problem(QStringLiteral("the answer to %1 looks like a standby screen")
                                .arg(QString::fromLatin1(it.key())));
                    ok = false;
                }
                if (products.contains(it.key())) {
                    if (foundScreens.contains(it.value())) {
                        problem(QStringLiteral("two codes give the same screen"));
                        ok = false;
                    }
                    foundScreens.insert(it.value());
                } else if (notFound.isEmpty()) {
                    notFound = it.value();
                } else if (notFound != it.value()) {
                    problem(QStringLiteral("two not-found screens differ"));
                    ok = false;
                }
                codeOfScreen.insert(it.value(), it.key());
            }
            for (const QByteArray& code : relayCodes) {
                if (!products.contains(code)) {
                    relayNotFound = relayScreens.value(code);
                }
            }
            if (relayNotFound.isEmpty() || standbyVerified == 0) {
                problem(QStringLiteral("warm-up saw no not-found or no standby screen"));
                ok = false;
            }
            if (!ok) {
                exitCode_ = 1;
                QCoreApplication::exit(1);
                return;
            }
            warmUp = false;
            tableStart_ = sample(options.pid);
            relayStart_ = sample(options.relayPid);
            soakStartMs_ = nowMs();
            std::printf("warm-up: %lld table and %lld relayed reference screens in %.1f s\n",
                        static_cast<long long>(tableScreens.size()),
                        static_cast<long long>(relayScreens.size()), soakStartMs_ / 1000.0);
            std::fflush(stdout);
            for (auto& t : tableTerminals) {
                t->resume();
            }
            for (auto& t : relayTerminals) {
                t->resume();
            }
            startAbuse();
            // What the load itself needs (the frame cache filled, the index rebuilt beside
            // the old one after the first rewrites, a worker thread's allocator arena) is in
            // place within the first minute; the memory rule compares later figures with the
            // one taken then, so that it catches growth that goes on, not the load's working
            // set.
            settleSeconds_ = std::min(60, options.seconds / 3);
            QTimer::singleShot(settleSeconds_ * 1000, this, [this] {
                tableSettled_ = sample(options.pid);
                relaySettled_ = sample(options.relayPid);
                tableHighestKb_ = tableSettled_.rssKb;
                relayHighestKb_ = relaySettled_.rssKb;
                std::printf("settled at %d s: table %.1f MB (%.1f MB anonymous), relay %.1f MB\n",
                            settleSeconds_, tableSettled_.rssKb / 1024.0,
                            tableSettled_.anonKb / 1024.0, relaySettled_.rssKb / 1024.0);
                std::fflush(stdout);
            });
            // The figures every 20 s (printed once a minute), to tell a growth that levels
            // off from a leak, and the highest size since settling.
            auto* minute = new QTimer(this);
            minute->start(20000);
            connect(minute, &QTimer::timeout, this, [this, minute, ticks = 0]() mutable {
                if (stopping) {
                    minute->stop();
                    return;
                }
                const ProcessSample t = sample(options.pid);
                const ProcessSample r = sample(options.relayPid);
                if (tableSettled_.rssKb > 0) {
                    tableHighestKb_ = std::max(tableHighestKb_, t.rssKb);
                    relayHighestKb_ = std::max(relayHighestKb_, r.rssKb);
                }
                if (++ticks % 3 != 0) {
                    return;
                }
                std::printf("at %3.0f s: table %.1f MB (%.1f MB anonymous), %d descriptors, %ld "
                            "answered; relay %.1f MB, %d descriptors\n",
                            static_cast<double>(nowMs() - soakStartMs_) / 1000.0, t.rssKb / 1024.0,
                            t.anonKb / 1024.0, t.fds, table.answered, r.rssKb / 1024.0, r.fds);
                std::fflush(stdout);
            });
            QTimer::singleShot(options.seconds * 1000, this, [this] { finish(); });
        });
    });
    return true;
}

void Soak::warmUpTable(std::function<void()> done) {
    for (auto& t : tableTerminals) {
        t->connectNow();
    }
    // Until every code has its screen; then wait for the first standby screens.
    finishWarmUp(
        tableTerminals,
        [this] {
            const bool allScreens = tableScreens.size() == static_cast<qsizetype>(codes.size());
            if (allScreens && table.standby >= 32) {
                standbyVerified = static_cast<int>(table.standby);
                return true;
            }
            return false;
        },
        [this] {
            return QStringLiteral("table warm-up incomplete: %1 of %2 screens, %3 standby")
                .arg(tableScreens.size())
                .arg(codes.size())
                .arg(table.standby);
        },
        std::move(done));
}

void Soak::finishWarmUp(std::vector<std::unique_ptr<Terminal>>& terminals,
                        std::function<bool()> complete, std::function<QString()> incomplete,
                        std::function<void()> done) {
    // Polled until complete, then the terminals pause and done runs; after a minute the
    // soak ends, saying what is missing.
    auto* poll = new QTimer(this);
    poll->start(200);
    const qint64 began = nowMs();
    connect(poll, &QTimer::timeout, this,
            [this, poll, &terminals, complete, incomplete, done, began] {
                if (complete()) {
                    poll->deleteLater();
                    for (auto& t : terminals) {
                        t->pause([] {});
                    }
                    done();
                } else if (nowMs() - began > 60000) {
                    poll->deleteLater();
                    problem(incomplete());
                    exitCode_ = 1;
                    QCoreApplication::exit(1);
                }
            });
}

void Soak::warmUpRelay(std::function<void()> done) {
    // One after another, so that terminal i holds slot i of the fresh relay server.
    auto connectFrom = std::make_shared<std::function<void(std::size_t)>>();
    *connectFrom = [this, connectFrom, done](std::size_t i) {
        if (i == relayTerminals.size()) {
            finishWarmUp(
                relayTerminals,
                [this] { return relayScreens.size() == static_cast<qsizetype>(relayCodes.size()); },
                [this] {
                    return QStringLiteral("relay warm-up incomplete: %1 of %2 screens")
                        .arg(relayScreens.size())
                        .arg(relayCodes.size());
                },
                done);
            return;
        }
        relayTerminals[i]->connectNow();
        auto* wait = new QTimer(this);
        wait->start(50);
        connect(wait, &QTimer::timeout, this, [this, wait, connectFrom, i] {
            if (relayTerminals[i]->greeted()) {
                wait->deleteLater();
                (*connectFrom)(i + 1);
            }
        });
    };
    (*connectFrom)(0);
}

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

void Soak::rewriteInPlace() {
    if (stopping) {
        return;
    }
    // Same products, shuffled, among lines that match no code; written over the same file
    // (same inode) while no table terminal has a code out: a reader would see the file
    // half written, which is no fault of the server.
    auto pending = std::make_shared<int>(static_cast<int>(tableTerminals.size()));
    auto write = [this] {
        std::vector<QByteArray> lines;
        lines.reserve(static_cast<std::size_t>(products.size()) + 500);
        for (auto it = products.cbegin(); it != products.cend(); ++it) {
            lines.push_back(it.value());
        }
        for (int i = 0; i < 500; ++i) {
            lines.push_back(QByteArray("787") +
                            QByteArray::number(rng().bounded(1000000000)).rightJustified(10, '0') +
                            ";LINHA QUE NAO CASA;1,00;");
        }
        std::shuffle(lines.begin(), lines.end(), rng());
        QByteArray content;
        for (const QByteArray& line : lines) {
            content += line + "\r\n";
        }
        QFile file(options.table);
        if (file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            file.write(content);
            file.close();
            ++inPlaceRewrites;
        }
        for (auto& t : tableTerminals) {
            t->resume();
        }
    };
    for (auto& t : tableTerminals) {
        t->pause([pending, write] {
            if (--*pending == 0) {
                write();
            }
        });
    }
}

void Soak::finish() {
    stopping = true;
    for (auto& timer : timers_) {
        timer->stop();
    }
    // Drop every abusive peer, give the lent terminal back, let the terminals have their
    // last answers and the servers see the closes; then the connections are those of the
    // first sample: the terminals and the search program's two.
    for (auto& peer : refusedPeers_) {
        peer->abort();
    }
    for (auto& peer : borrowSockets_) {
        if (peer) {
            peer->abort();
        }
    }
    if (borrowDone_) {
        borrowDone_();
    }
    searchProgram->stop();
    {
        QTimer::singleShot(5000, this, [this] {
            const ProcessSample tableEnd = sample(options.pid);
            const ProcessSample relayEnd = sample(options.relayPid);
            const double seconds = static_cast<double>(nowMs() - soakStartMs_) / 1000.0;
            std::printf("soak: %.0f s, 32 table terminals, %zu relayed terminals\n", seconds,
                        relayTerminals.size());
            std::printf("table: answered %ld (%.0f per second), corrupted %ld, lost answers %ld, "
                        "unexpected drops %ld, standby screens %ld, in-place rewrites %ld\n",
                        table.answered, table.answered / seconds, table.corrupted,
                        table.lostAnswers, table.unexpectedDrops, table.standby, inPlaceRewrites);
            std::printf("relay: requests %ld, answered %ld, other replies shown %ld, lost "
                        "replies %ld (allowed), offline %ld, misrouted %ld, corrupted %ld\n",
                        search.requests, search.shownAsAnswer, search.shownOther,
                        search.lostReplies, relay.offline, search.misrouted, relay.corrupted);
            std::printf("relay replies sent: correct %ld, with line end %ld, without final ';' "
                        "%ld, with 64 KB tail %ld, garbage %ld, over-long line %ld, other slot "
                        "%ld, bad slot %ld, cut mid-reply %ld, none %ld\n",
                        search.correct, search.lineEnds, search.noFinalSemicolon,
                        search.trailingFlood, search.garbage, search.overlong, search.otherSlot,
                        search.badSlot, search.cut, search.silent);
            std::printf("abuse: connect-drop %ld, idle held %ld, random %ld KB, half-close %ld, "
                        "reset mid-answer %ld, never-read codes %ld, reconnect loops %ld, "
                        "terminal addresses taken over %ld\n",
                        abuse.dropConnects, abuse.idleHeld, abuse.randomKb, abuse.halfCloses,
                        abuse.resets, abuse.neverReadCodes, abuse.reconnectLoops, abuse.borrowed);
            std::printf("floods: refused peer %.1f MB taken before the stall; terminal address "
                        "%.1f MB taken in %.1f s\n",
                        abuse.refusedFloodMb, abuse.slotFloodMb, abuse.slotFloodSeconds);
            std::vector<QString> broken;
            // Memory: the end and the highest figure since settling, each within 10 % of the
            // settled one. Descriptors: the end against the start, before any abuse.
            auto server = [&](const char* name, const ProcessSample& a, const ProcessSample& s,
                              long highestKb, const ProcessSample& b) {
                const long settledKb = s.rssKb > 0 ? s.rssKb : a.rssKb;
                highestKb = std::max(highestKb, b.rssKb);
                auto percent = [settledKb](long kb) {
                    return settledKb > 0 ? 100.0 * static_cast<double>(kb - settledKb) / settledKb
                                         : 0.0;
                };
                std::printf("%s server: resident %.1f MB before the abuse, %.1f MB settled, "
                            "%.1f MB at the end (%+.1f %%; highest %.1f MB, %+.1f %%; anonymous "
                            "%.1f -> %.1f -> %.1f MB), descriptors %d -> %d\n",
                            name, a.rssKb / 1024.0, settledKb / 1024.0, b.rssKb / 1024.0,
                            percent(b.rssKb), highestKb / 1024.0, percent(highestKb),
                            a.anonKb / 1024.0, s.anonKb / 1024.0, b.anonKb / 1024.0, a.fds, b.fds);
                if (b.rssKb < 0 || b.startTime != a.startTime) {
                    broken.push_back(QStringLiteral("%1 server gone or restarted").arg(name));
                    return;
                }
                if (percent(highestKb) > 10.0) {
                    broken.push_back(QStringLiteral("%1 server memory grew %2 % after settling")
                                         .arg(name)
                                         .arg(percent(highestKb), 0, 'f', 1));
                }
                if (b.fds > a.fds + options.fdSlack) {
                    broken.push_back(QStringLiteral("%1 server descriptors %2 -> %3 (slack %4)")
                                         .arg(name)
                                         .arg(a.fds)
                                         .arg(b.fds)
                                         .arg(options.fdSlack));
                }
            };
            server("table", tableStart_, tableSettled_, tableHighestKb_, tableEnd);
            server("relay", relayStart_, relaySettled_, relayHighestKb_, relayEnd);
            if (table.corrupted + relay.corrupted > 0) {
                broken.push_back(
                    QStringLiteral("%1 corrupted answers").arg(table.corrupted + relay.corrupted));
            }
            if (table.lostAnswers + table.unexpectedDrops + relay.unexpectedDrops +
                    search.misrouted >
                0) {
                broken.push_back(QStringLiteral("lost table answers, dropped terminals or "
                                                "misrouted requests"));
            }
            for (const QString& p : problems) {
                std::printf("  seen: %s\n", qPrintable(p));
            }
            std::printf("result: %s\n", broken.empty() ? "PASS" : "FAIL");
            for (const QString& b : broken) {
                std::printf("  broken: %s\n", qPrintable(b));
            }
            std::fflush(stdout);
            for (auto& t : tableTerminals) {
                t->stop();
            }
            for (auto& t : relayTerminals) {
                t->stop();
            }
            QCoreApplication::exit(broken.empty() ? 0 : 2);
        });
    }
}

// Checks the reader, the standby test and the ledger on made-up bytes: the soak's verdicts
// rest on them. Returns the number of failed checks.
int selfCheck() {
    int failures = 0;
    auto expect = [&failures](bool ok, const char* what) {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "self-check failed: %s\n", what);
        }
    };
    QByteArray screen = Header + QByteArray(1024, '\0') + Trailer;
    QByteArray standby = screen;
    for (int column = 0; column < 128; ++column) {
        standby[Header.size() + column] = '\x01';
    }
    QByteArray broken = screen;
    broken[ScreenBytes - 1] = 'x';
    const QByteArray failed = ClearScreen + "Falha na pesquisa!";
    const QByteArray offline = ClearScreen + "\r\nPesquisa externa\r\nOff line";
    const QByteArray stream =
        ClearScreen + Greeting + standby + screen + failed + screen + broken + offline;
    const std::vector<std::pair<Item::Kind, qsizetype>> want = {
        {Item::Greeted, 29},         {Item::Screen, ScreenBytes}, {Item::Screen, ScreenBytes},
        {Item::Text, failed.size()}, {Item::Screen, ScreenBytes}, {Item::Garbage, ScreenBytes},
        {Item::Text, offline.size()}};
    // Whatever the pieces the bytes arrive in, the same items come out.
    for (const int piece : {1, 2, 7, 29, 1053, 100000}) {
        StreamReader reader;
        std::vector<Item> items;
        Item item;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(stream.mid(at, piece));
            while (reader.next(item)) {
                items.push_back(item);
            }
        }
        while (reader.next(item, true)) {
            items.push_back(item);
        }
        bool same = items.size() == want.size();
        for (std::size_t i = 0; same && i < items.size(); ++i) {
            same = items[i].kind == want[i].first && items[i].bytes.size() == want[i].second;
        }
        expect(same, "the reader splits a stream into greeting, screens and texts");
    }
    expect(isStandby(standby) && !isStandby(screen), "a standby screen is told by its top row");
    Ledger ledger;
    ledger.expect(3, screen, 0);
    expect(!ledger.take(4, screen, 1), "a screen expected on one slot does not pass on another");
    expect(ledger.take(3, screen, 1), "an expected screen passes once");
    expect(!ledger.take(3, screen, 2), "and only once");
    ledger.expect(3, standby, 0);
    expect(!ledger.take(3, standby, 60001), "an expectation expires after a minute");
    return failures;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--codes") {
            o.codes = QString::fromLocal8Bit(value);
        } else if (key == "--table") {
            o.table = QString::fromLocal8Bit(value);
        } else if (key == "--port") {
            o.port = static_cast<quint16>(std::atoi(value));
        } else if (key == "--pid") {
            o.pid = std::atol(value);
        } else if (key == "--relay-port") {
            o.relayPort = static_cast<quint16>(std::atoi(value));
        } else if (key == "--search-port") {
            o.searchPort = static_cast<quint16>(std::atoi(value));
        } else if (key == "--relay-pid") {
            o.relayPid = std::atol(value);
        } else if (key == "--seconds") {
            o.seconds = std::max(10, std::atoi(value));
        } else if (key == "--relay-terminals") {
            o.relayTerminals = std::clamp(std::atoi(value), 1, 32);
        } else if (key == "--think-ms") {
            o.thinkMs = std::max(0, std::atoi(value));
        } else if (key == "--relay-think-ms") {
            o.relayThinkMs = std::max(0, std::atoi(value));
        } else if (key == "--fd-slack") {
            o.fdSlack = std::max(0, std::atoi(value));
        } else {
            return false;
        }
    }
    return !o.codes.isEmpty() && !o.table.isEmpty() && o.port && o.pid && o.relayPort &&
           o.searchPort && o.relayPid;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--self-check") {
        const int failures = selfCheck();
        std::printf("self-check: %s\n", failures == 0 ? "ok" : "FAILED");
        return failures == 0 ? 0 : 2;
    }
    Soak soak;
    if (!parse(argc, argv, soak.options)) {
        std::fprintf(stderr, "usage: soak_client --codes FILE --table FILE --port P --pid PID "
                             "--relay-port P --search-port P --relay-pid PID [--seconds S] "
                             "[--relay-terminals N] [--think-ms MS] [--fd-slack N]\n");
        return 1;
    }
    if (!soak.run()) {
        return 1;
    }
    return app.exec();
}
