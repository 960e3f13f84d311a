#pragma once

#include "soak/Common.h"
#include "soak/Ledger.h"
#include "soak/SearchProgram.h"
#include "soak/Terminal.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace soak {

// The whole run: the warm-ups, the querying terminals, the abusive peers (Abusers.cpp),
// the table rewrites, the samples and the verdict.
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

} // namespace soak
