/*
 * Puts a table server and a relay server under load and judges them by their answers, memory and
 * descriptors. After the setup, everything runs as callbacks on the Qt event loop: the table
 * warm-up records a reference screen for each code, the relay warm-up does so for the relayed
 * share, and only then do the terminals resume with random codes while abuse and sampling go on.
 * Terminals, search program and abusive peers report into shared counters, which finish() reads
 * once the load has drained. The warmUp and stopping flags tell the terminals which phase they are
 * in.
 */
#include "soak/Soak.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace soak {

// Returns true once the warm-up is under way, not once the soak is done; the outcome then comes
// through QCoreApplication::exit, with 1 for a failed warm-up, 2 for a broken rule and 0 for a
// pass. On false, no terminal has been created and exitCode_ is 1.
bool Soak::run() {
    QFile codesFile(options.codes);
    QFile tableFile(options.table);
    if (!codesFile.open(QIODevice::ReadOnly) || !tableFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "soak_client: cannot read the codes or the table\n");
        exitCode_ = 1;
        return false;
    }
    // A line counts as a product only if its first semicolon sits right after a code of CodeLength
    // bytes. The line is kept whole but without its line end, which rewriteInPlace() adds again;
    // for a repeated code the last line wins.
    for (const QByteArray& line : tableFile.readAll().split('\n')) {
        const QByteArray product = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype semicolon = product.indexOf(';');
        if (semicolon == CodeLength) {
            products.insert(product.left(semicolon), product);
        }
    }
    QSet<QByteArray> seen;
    // Keeps the first occurrence of each code, in file order. warmUpTable() compares the number of
    // screens, which are keyed by code, with codes.size(), so a duplicate let in here would keep
    // the warm-up from completing.
    for (const QByteArray& line : codesFile.readAll().split('\n')) {
        const QByteArray code = line.trimmed();
        if (code.size() == CodeLength && !seen.contains(code)) {
            seen.insert(code);
            codes.push_back(code);
        }
    }
    // With 32 table terminals, 64 codes give each at least two to ask in the warm-up. A code need
    // not be in products: those missing there supply the not-found screens checked below.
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
    // Started before any relayed terminal connects, because a code relayed while no search program
    // is connected brings only the offline notice.
    searchProgram = std::make_unique<SearchProgram>(*this);
    searchProgram->start();
    warmUpTable([this] {
        warmUpRelay([this] {
            // The reference screens are known: check that they can be told apart.
            QSet<QByteArray> foundScreens;
            QByteArray notFound;
            bool ok = true;
            // A wrong answer is noticed only if its screen differs from the right one. So no two
            // found codes may share a screen, all not-found codes must share one, and none may
            // pass isStandby(), since Terminal::onScreen() would then count it as standby and
            // never as an answer.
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
                // The not-found codes share one key here, so each insert replaces the one before
                // and just one of these codes is kept.
                codeOfScreen.insert(it.value(), it.key());
            }
            // relayNotFound stays empty if every relayed code is a product, and the next check
            // then fails the warm-up.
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
            // Cleared before the terminals resume: from here on sendNext() picks random codes, and
            // table screens are compared instead of recorded. The two samples below are taken
            // while the terminals are still paused, and serve as the baseline for descriptors and
            // start time.
            warmUp = false;
            tableStart_ = SampleProcess(options.pid);
            relayStart_ = SampleProcess(options.relayPid);
            soakStartMs_ = nowMs();
            std::printf("warm-up: %lld table and %lld relayed reference screens in %.1f s\n",
                        static_cast<long long>(tableScreens.size()),
                        static_cast<long long>(relayScreens.size()), soakStartMs_ / 1000.0);
            std::fflush(stdout);
            // Takes back the one pause that finishWarmUp() put on each terminal.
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
                tableSettled_ = SampleProcess(options.pid);
                relaySettled_ = SampleProcess(options.relayPid);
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
            // The count of ticks lives in the lambda, which is mutable so that it lasts from one
            // timeout to the next. Ticks 1 and 2 only sample and return; tick 3, at about 60 s,
            // prints.
            connect(minute, &QTimer::timeout, this, [this, minute, ticks = 0]() mutable {
                if (stopping) {
                    minute->stop();
                    return;
                }
                const ProcessSample t = SampleProcess(options.pid);
                const ProcessSample r = SampleProcess(options.relayPid);
                // The highest sizes are followed only once there is a settled figure, so growth
                // while the load is building up does not count against the 10 % rule.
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

// Connecting is enough to start the asking: the greeting leads each terminal to sendNext(), which
// walks through its share of the codes, and the screens land in tableScreens. The poll only
// watches the totals.
void Soak::warmUpTable(std::function<void()> done) {
    for (auto& t : tableTerminals) {
        t->connectNow();
    }
    // Until every code has its screen; then wait for the first standby screens.
    finishWarmUp(
        tableTerminals,
        [this] {
            const bool allScreens = tableScreens.size() == static_cast<qsizetype>(codes.size());
            // The 32 standby screens are a total, not one from each terminal. They show that
            // isStandby() recognises what this server sends; run() does not go on with
            // standbyVerified at 0.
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

// The complete callback is asked every 200 ms, incomplete only on failure, to word the problem.
// The terminals are captured by reference, so the vector passed in must outlive the polling, as
// the members used here do.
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
                    // Deleted later, because this code runs inside the timer's own timeout signal.
                    poll->deleteLater();
                    // Each terminal keeps one pause outstanding, so the table terminals ask
                    // nothing during the relay warm-up, until run() resumes them all.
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

// Calling connectFrom with i connects terminal i, polls every 50 ms until it has been greeted,
// then goes on with i + 1. If all connected at once, the slots could be given in another order,
// while relayTerminalOfSlot() uses the slot as the index into relayTerminals.
void Soak::warmUpRelay(std::function<void()> done) {
    // One after another, so that terminal i holds slot i of the fresh relay server.
    auto connectFrom = std::make_shared<std::function<void(std::size_t)>>();
    *connectFrom = [this, connectFrom, done](std::size_t i) {
        // Past the last terminal, what remains is a wait like the table's, but with no standby
        // screens required. Terminals greeted earlier have been asking their codes in the
        // meantime.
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

// Each table terminal is paused, and the callback that brings pending to 0 writes the file. With
// 32 terminals the first 31 callbacks only count down, and those terminals stay silent until the
// write is over.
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
        // Built from products, which run() fills once, so the filler lines of one rewrite do not
        // pile up in the next.
        for (auto it = products.cbegin(); it != products.cend(); ++it) {
            lines.push_back(it.value());
        }
        for (int i = 0; i < 500; ++i) {
            // Gives a filler code of 13 digits: 42 is padded to 0000000042 and becomes
            // 7870000000042. The random number has at most nine digits, so a 0 always follows the
            // 787.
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
        // Done even when the file could not be opened; otherwise the table terminals would stay
        // paused for the rest of the run.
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
    // Set first, so that sendNext() sends no further code while the peers are taken down.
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
        // Longer than the 4 s a relayed terminal waits, so a relayed code still out when the drain
        // begins is answered or counted as lost before the totals are read.
        QTimer::singleShot(5000, this, [this] {
            const ProcessSample tableEnd = SampleProcess(options.pid);
            const ProcessSample relayEnd = SampleProcess(options.relayPid);
            // Includes the 5 s of draining: a 600 s run shows about 605 s, and the rate per second
            // is taken over that time.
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
                // Without a settled sample, the one from before the abuse is the base.
                const long settledKb = s.rssKb > 0 ? s.rssKb : a.rssKb;
                // The periodic sampling ends once stopping is set, so the end sample has to be
                // brought into the highest figure here.
                highestKb = std::max(highestKb, b.rssKb);
                auto percent = [settledKb](long kb) {
                    // With 50000 KB settled, 54000 KB is +8 % and passes, while 56000 KB is +12 %
                    // and breaks the rule. A server that shrinks gives a negative figure.
                    return settledKb > 0 ? 100.0 * static_cast<double>(kb - settledKb) / settledKb
                                         : 0.0;
                };
                std::printf("%s server: resident %.1f MB before the abuse, %.1f MB settled, "
                            "%.1f MB at the end (%+.1f %%; highest %.1f MB, %+.1f %%; anonymous "
                            "%.1f -> %.1f -> %.1f MB), descriptors %d -> %d\n",
                            name, a.rssKb / 1024.0, settledKb / 1024.0, b.rssKb / 1024.0,
                            percent(b.rssKb), highestKb / 1024.0, percent(highestKb),
                            a.anonKb / 1024.0, s.anonKb / 1024.0, b.anonKb / 1024.0, a.fds, b.fds);
                // A different start time means that the pid now belongs to another process. Its
                // sizes say nothing about the first one, so the memory and descriptor rules are
                // skipped.
                if (b.rssKb < 0 || b.startTime != a.startTime) {
                    broken.push_back(QStringLiteral("%1 server gone or restarted").arg(name));
                    return;
                }
                // Judged by the highest figure, so growth that went away again before the end
                // still counts.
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
            // The relay's lost replies and offline notices are printed above but do not break the
            // run.
            if (table.lostAnswers + table.unexpectedDrops + relay.unexpectedDrops +
                    search.misrouted >
                0) {
                broken.push_back(QStringLiteral("lost table answers, dropped terminals or "
                                                "misrouted requests"));
            }
            // These texts do not decide the verdict. As problem() keeps only the first 12, there
            // can be fewer of them than the counters suggest.
            for (const QString& p : problems) {
                std::printf("  seen: %s\n", qPrintable(p));
            }
            std::printf("result: %s\n", broken.empty() ? "PASS" : "FAIL");
            for (const QString& b : broken) {
                std::printf("  broken: %s\n", qPrintable(b));
            }
            std::fflush(stdout);
            // Stopped only after the end samples, so that the terminals' connections are still
            // among the descriptors counted there.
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

} // namespace soak
