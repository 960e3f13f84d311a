#pragma once

#include <QProcess>
#include <csignal>
#include <sys/types.h>

// Sends sig to process while it runs. A process that has ended has no id (0), and
// kill(0, sig) would signal the whole process group, the test runner included.
inline bool SignalProcess(const QProcess& process, int sig) {
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), sig) == 0;
}
