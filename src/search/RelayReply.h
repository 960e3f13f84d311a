#pragma once

#include "search/Answer.h"

#include <optional>
#include <string>
#include <string_view>

namespace search {

// A search reply of the external search program turned into the terminal's answer.
struct RelayAnswer {
    int slot;
    Answer answer;
};

// Reads one search reply "slot;code;description;price;note;" (the bytes of one read).
// The slot must be a whole decimal number from 0 to 31, else the reply is ignored
// (nullopt). Each later field runs to its ";"; a field without one is empty, and so is
// every field after it. Description, price and note all empty: not found; otherwise found.
// Anything after the fifth ";" is ignored. The one reader of a reply.
std::optional<RelayAnswer> ParseRelayReply(std::string_view reply);

// "slot;code": the search request for slot's code.
std::string RelayRequest(int slot, std::string_view code);

} // namespace search
