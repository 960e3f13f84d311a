#pragma once

#include <string>

// plinvard --report [--days N] [--csv]: the report of the query log of folder over the last
// days, on standard output. Returns the process exit code.
int RunReport(const std::string& folder, int days, bool csv);
