#pragma once

// Figures of a running process from /proc, for the load and soak clients.

#include <QByteArray>

namespace bench {

struct ProcessSample {
    long rssKb = -1;
    long peakKb = -1; // the highest resident size so far (VmHWM)
    long anonKb = -1; // the part no file backs: heap, stacks (the rest is mostly libraries)
    int fds = -1;
    QByteArray startTime;   // field 22 of /proc/PID/stat: changes when the pid is reused
    double cpuSeconds = -1; // user and system time of all its threads so far
};

// The figures of pid now; -1 (or empty) for what cannot be read.
ProcessSample SampleProcess(long pid);

} // namespace bench
