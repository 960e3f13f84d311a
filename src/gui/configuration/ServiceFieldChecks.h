#pragma once

#include "settings/Settings.h"

#include <optional>
#include <string>

// The ports of the terminals and of the external search program, and the values of the
// query log, web console and weighed labels pages, that the service would refuse, checked by the
// rules the service applies to them, so that the window's Save refuses them instead of writing a
// file whose feature then stays off.
namespace servicechecks {

enum class Rule {
    Port,          // [Programa], [Sistema_Pesquisa] and [Console] Porta: 1 to 65535 (0 is none)
    PortOrDefault, // [Registro] Porta: empty or 0 (the server's own, 5432), or 1 to 65535
    Days,          // [Registro] Dias: a whole number above 0 (empty: the default)
    Addresses,     // [Console] Permitidos: every word an IPv4 or IPv6 address
    Prefixes,      // [Balanca] Prefixos: runs of digits, comma-separated
    Layout,        // [Balanca] Layout: the 13 letters the label reader accepts
};

struct Refusal {
    std::string box; // the object name of the box that holds the value
    Rule rule;
    std::string word; // for Addresses: the first word that is no address
};

// The first value of fields, in page order, that the service would refuse; nullopt when
// every value given serves (a value not given, nullopt, is not checked). An empty box where
// the writer puts the default in is no refusal.
std::optional<Refusal> FirstRefused(const SettingsFields& fields);

} // namespace servicechecks
