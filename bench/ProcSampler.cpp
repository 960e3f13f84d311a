/*
 * Reads one process's figures from three places under /proc: status for memory, fd for open
 * descriptors, stat for start and CPU time. The reads are independent and not one atomic snapshot,
 * so if the process exits midway, later figures can keep their defaults.
 */
#include "ProcSampler.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace bench {

ProcessSample SampleProcess(long pid) {
    ProcessSample s;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                // "VmRSS:   1234 kB" becomes "1234 kB" once cut and trimmed, then 1234.
                s.rssKb = line.mid(6).trimmed().split(' ').first().toLong();
            } else if (line.startsWith("VmHWM:")) {
                s.peakKb = line.mid(6).trimmed().split(' ').first().toLong();
            } else if (line.startsWith("RssAnon:")) {
                s.anonKb = line.mid(8).trimmed().split(' ').first().toLong();
            }
        }
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (fds.exists()) {
        // System is needed to list links to sockets and pipes, whose targets are not real paths.
        s.fds = static_cast<int>(
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The command name may hold blanks: count fields after its closing parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The list starts at field 3, so field n sits at n - 3: field 22 at 19, the highest index
        // used.
        if (fields.size() > 19) {
            s.startTime = fields[19];
            // utime and stime, fields 14 and 15, in clock ticks.
            s.cpuSeconds = static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) /
                           static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
    }
    return s;
}

} // namespace bench
