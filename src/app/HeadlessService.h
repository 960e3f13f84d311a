#pragma once

#include <string>

// plinvard --headless: the service without windows. One line per connection event or
// notice goes to standard output (a terminal accepted, a connection gone, a line added to
// the connection log), with a time stamp unless timestamps is false. Where standard
// output is systemd's journal, each line carries its priority instead (see LogLine.h),
// and the service manager hears READY=1 and a STATUS= line once the terminal port listens
// or the service has decided not to (see ServiceStatus.h).
// SIGINT and SIGTERM stop the event loop cleanly; SIGHUP runs the refresh of the main
// window (Configuracao.ini and the screens read again) with every terminal kept connected.
namespace headless {

// Runs until a stop signal; returns the process exit code (see ExitCode.h).
int Run(const std::string& folder, bool timestamps);

// True when standard output is the stream that systemd's journal gave this process
// (JOURNAL_STREAM names its device and inode).
bool StdoutIsJournal();

} // namespace headless
