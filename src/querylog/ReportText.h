#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

// The pieces of the query-log reports, shared by the local and the chain's report so that
// both print the same columns the same way.
namespace querylog::report {

using Table = std::vector<std::vector<std::string>>;

// A time of the log (milliseconds since the epoch) as local "yyyy-MM-dd HH:mm:ss".
std::string TimeText(qint64 ms);
// Appends a titled section: columns padded to their widest cell, or CSV lines under
// "# title" (fields with a comma, a quote or a line end quoted).
void Section(std::string& out, const std::string& title, const Table& rows, bool csv);

} // namespace querylog::report
