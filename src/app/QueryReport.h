#pragma once

#include <string>

// plinvard --report [--days N] [--csv]: the report of the query log of folder over the last
// days, on standard output. Returns the process exit code.
int RunReport(const std::string& folder, int days, bool csv);

// The --report option of a command line, passed to RunReport: its exit code, or -1 when the
// command line does not ask for a report.
int ReportFromArguments(int argc, char** argv, const std::string& folder);
