#pragma once

#include <QHostAddress>
#include <string>
#include <string_view>
#include <vector>

// Who may read the web console: the addresses of [Console] Permitidos without more, any
// other address only with the token of [Console] Token.
namespace console {

// Dotted IPv4 or IPv6 addresses separated by "," (blanks around each are ignored); a word
// that is no address is left out, and put into leftOut when given (an empty word is not).
std::vector<QHostAddress> ParseAllowed(const std::string& list,
                                       std::vector<std::string>* leftOut = nullptr);

// Whether address is one of allowed; an IPv4 address reached over IPv6 (::ffff:a.b.c.d)
// counts as itself.
bool IsAllowed(const QHostAddress& address, const std::vector<QHostAddress>& allowed);

// Whether given is the token expected, in a time that depends on the length of given only
// (never on where the two first differ, nor on the token's length). An empty expected
// token matches nothing: with none set, only the allowed addresses are served.
bool TokensEqual(std::string_view expected, std::string_view given);

// Whether a request's Host header names this machine: an address (IPv4, or IPv6 in
// brackets), "localhost", or hostName (case-insensitive), each with or without ":port".
// A page that a browser fetched from any other name reached an allowed address through a
// name that was made to point at it (DNS rebinding): without the token it is refused.
bool NamesThisMachine(const QByteArray& host, const QString& hostName);

// The token a request presents: "Authorization: Bearer TOKEN", else the query's token=.
// Empty when none.
std::string PresentedToken(const QByteArray& authorization, const QString& queryToken);

} // namespace console
