#include "terminal/StandbyTimer.h"

#include "terminal/StandbyRotation.h"
#include "terminal/TerminalServer.h"

StandbyTimer::StandbyTimer(TerminalTable& table, const Settings& settings, ScreenSet& screens,
                           TerminalServer& server, Clock clock, QObject* parent)
    : QObject(parent), table_(table), settings_(settings), screens_(screens), server_(server),
      clock_(clock ? std::move(clock) : Clock(LocalClock)) {
    tmTrocaMsg_.setInterval(1000);
    connect(&tmTrocaMsg_, &QTimer::timeout, this, &StandbyTimer::tmTrocaMsgTimer);
}

void StandbyTimer::StartIfIdle() {
    if (!tmTrocaMsg_.isActive()) {
        tmTrocaMsg_.start();
    }
}

void StandbyTimer::tmTrocaMsgTimer() {
    tmTrocaMsg_.stop();
    // One reading for the whole tick: every terminal stepping now sees the same schedules.
    const QDateTime now = clock_();
    for (const int slot : server_.ConnectedSlots()) {
        if (table_.DisplayTimer[slot] == 0) {
            continue;
        }
        if (--table_.DisplayTimer[slot] != 0) {
            continue;
        }
        table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Standby & 0xFF);
        const standby::Step step =
            standby::NextStep(table_, screens_, slot, settings_.Linguagem, now);
        try {
            server_.RenderScreen(slot, step.screen, step.fields);
        } catch (const std::exception&) {
            // A standby screen that cannot be drawn is skipped; the rotation goes on for
            // this terminal and the others.
        }
    }
    tmTrocaMsg_.start();
}
