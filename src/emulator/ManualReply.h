#pragma once

#include <string>
#include <string_view>

namespace brevindo {

// The reply typed by hand: each field followed by ";". The code field holds the whole
// request text ("slot;code"), so the result has the wire form slot;code;description;price;note;.
std::string BuildManualReply(std::string_view codigo, std::string_view descricao,
                             std::string_view preco, std::string_view obs);

// A manual reply goes out only on an open connection and only for a received request.
bool ShouldSendManualReply(bool connected, std::string_view codigo);

} // namespace brevindo
