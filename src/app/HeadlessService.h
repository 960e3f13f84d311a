#pragma once

#include <QObject>
#include <string>

class TerminalService;

// plinvard --headless: the service without windows. Connection-log lines go to standard
// output with a time stamp; SIGINT and SIGTERM stop the event loop cleanly.
namespace headless {

// Runs until a stop signal; returns the process exit code.
int Run(const std::string& folder);

} // namespace headless
