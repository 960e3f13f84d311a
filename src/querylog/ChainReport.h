#pragma once

#include "querylog/ChainTarget.h"
#include "querylog/QueryReport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace querylog {

// The shop name of ReadChainReport that reads every shop's rows.
inline constexpr const char* AllShops = "all";

// What the chain's table at target holds for the report of plinvard --report --loja: the
// counts of ReadReport over the rows of shop (UTF-8) of the last days before now, or of
// every shop for AllShops, whose terminals are then named "SHOP ADDRESS" (shops reuse
// addresses). The counting is done by the server, so it costs the same however many rows
// the chain holds. nullopt with the reason (never the password) in error when the server
// cannot be read.
std::optional<ReportData> ReadChainReport(const ChainTarget& target, const std::string& shop,
                                          int days, std::int64_t now, std::string& error);

} // namespace querylog
