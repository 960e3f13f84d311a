#pragma once

#include "screens/ScreenSet.h"
#include "settings/Settings.h"
#include "terminal/TerminalTable.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class TerminalServer;

// The one-second standby timer tmTrocaMsg: counts every connected slot's DisplayTimer
// down and shows the next standby screen on those that reach 0. Started by the first
// accepted terminal; the timer is off while a tick runs.
class StandbyTimer : public QObject {
    Q_OBJECT
public:
    // The local date and time that the screens' schedules are held against.
    using Clock = std::function<QDateTime()>;
    static QDateTime LocalClock() { return QDateTime::currentDateTime(); }

    // clock: LocalClock when empty; tests pass one they set.
    StandbyTimer(TerminalTable& table, const Settings& settings, ScreenSet& screens,
                 TerminalServer& server, Clock clock = {}, QObject* parent = nullptr);

    // Starts the ticks unless they run already (called at every accept).
    void StartIfIdle();
    void Stop() { tmTrocaMsg_.stop(); }
    bool isActive() const { return tmTrocaMsg_.isActive(); }

    // One tick; tests call it directly instead of waiting a second.
    void tmTrocaMsgTimer();

private:
    TerminalTable& table_;
    const Settings& settings_;
    ScreenSet& screens_;
    TerminalServer& server_;
    Clock clock_;
    QTimer tmTrocaMsg_;
};
