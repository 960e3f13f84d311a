/*
 * Joins the fields of a hand-typed reply and decides whether it may go out; an empty field still
 * gets its semicolon, so later fields keep their place.
 */
#include "ManualReply.h"

namespace brevindo {

std::string BuildManualReply(std::string_view codigo, std::string_view descricao,
                             std::string_view preco, std::string_view obs) {
    std::string reply;
    for (const std::string_view field : {codigo, descricao, preco, obs}) {
        reply.append(field);
        reply.push_back(';');
    }
    return reply;
}

bool ShouldSendManualReply(bool connected, std::string_view codigo) {
    return connected && !codigo.empty();
}

} // namespace brevindo
