#pragma once

#include "querylog/ChainTarget.h"

#include <cstdint>
#include <string>

namespace querylog {

// The shop name of ChainReport that reads every shop's rows.
inline constexpr const char* AllShops = "all";

// The report of plinvard --report --loja over the chain's table at target: the sections
// and columns of Report, over the rows of shop (UTF-8), or of every shop for AllShops,
// whose answers per terminal then name the shop of each terminal. The counting is done by
// the server, so the report costs the same however many rows the chain holds. An error
// text starting with "plinvard:" when the server cannot be read.
std::string ChainReport(const ChainTarget& target, const std::string& shop, int days, bool csv,
                        std::int64_t now);

} // namespace querylog
