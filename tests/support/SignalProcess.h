#pragma once

#include <QProcess>
#include <QThread>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/types.h>

// Sends sig to process while it runs. A process that has ended has no id (0), and
// kill(0, sig) would signal the whole process group, the test runner included.
inline bool SignalProcess(const QProcess& process, int sig) {
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), sig) == 0;
}

// Stops process with SIGSTOP and returns once the kernel shows it stopped: a signal is
// delivered after kill() returns, and until then the process may still accept or read.
// False when it is not running or is not seen stopped within timeoutMs.
inline bool StopProcess(const QProcess& process, int timeoutMs = 10000) {
    if (!SignalProcess(process, SIGSTOP)) {
        return false;
    }
    const std::string stat = "/proc/" + std::to_string(process.processId()) + "/stat";
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        std::ifstream in(stat);
        std::string line;
        std::getline(in, line);
        // "PID (COMM) STATE ...": the state follows the last ')'.
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}
