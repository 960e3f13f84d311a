#include "gui/configuration/ServiceFieldChecks.h"

#include "console/ConsoleAccess.h"
#include "platform/ProfileFile.h"
#include "platform/ServerSocket.h"
#include "search/WeighedCode.h"

#include <vector>

namespace servicechecks {
namespace {

// A port as the service takes it; with zeroMeansDefault, 0 too (the server's own port).
bool portIn(const std::string& text, bool zeroMeansDefault) {
    const std::optional<int> port = parseProfileInteger(text);
    return port && (ServerSocket::IsTcpPort(*port) || (zeroMeansDefault && *port == 0));
}

// The reader's value of an optional text key whose empty value takes the default.
std::string orDefault(const std::optional<std::string>& value, const char* fallback) {
    return value && !value->empty() ? *value : fallback;
}

} // namespace

std::optional<Refusal> FirstRefused(const SettingsFields& f) {
    using namespace settings::keys;
    const auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
    // The terminals' port and, with the external search program chosen, its port: 0 or a
    // number past 65535 is no port, and the service would go on with its last good one. An
    // empty box is saved as the default port.
    if (!f.edPorta.empty() && !portIn(f.edPorta, false)) {
        return Refusal{"edPorta", Rule::Port, {}};
    }
    if (f.cbSistemaPSQ == settings::TipoOf(settings::SearchSystem::Relay) &&
        !f.edPSQ_Externa.empty() && !portIn(f.edPSQ_Externa, false)) {
        return Refusal{"edPSQ_Externa", Rule::Port, {}};
    }
    if (given(f.edRegistroDias) && parseProfileInteger(*f.edRegistroDias).value_or(0) <= 0) {
        return Refusal{"edRegistroDias", Rule::Days, {}};
    }
    if (given(f.edRegistroPorta) && !portIn(*f.edRegistroPorta, true)) {
        return Refusal{"edRegistroPorta", Rule::PortOrDefault, {}};
    }
    if (given(f.edConsolePorta) && !portIn(*f.edConsolePorta, false)) {
        return Refusal{"edConsolePorta", Rule::Port, {}};
    }
    if (f.edConsolePermitidos) {
        std::vector<std::string> leftOut;
        console::ParseAllowed(*f.edConsolePermitidos, &leftOut);
        if (!leftOut.empty()) {
            return Refusal{"edConsolePermitidos", Rule::Addresses, leftOut.front()};
        }
    }
    // Each of the two keys is checked with the other's default, so that the refusal names
    // the box at fault. Checked whether the labels are on or not: a layout that cannot serve
    // would only wait for the day they are turned on.
    const std::string prefixes = orDefault(f.edBalancaPrefixos, BalancaPrefixos.fallback);
    const std::string layout = orDefault(f.edBalancaLayout, BalancaLayout.fallback);
    std::string problem;
    if (!search::ReadWeighedCodes(true, prefixes, BalancaLayout.fallback, &problem)) {
        return Refusal{"edBalancaPrefixos", Rule::Prefixes, {}};
    }
    if (!search::ReadWeighedCodes(true, BalancaPrefixos.fallback, layout, &problem)) {
        return Refusal{"edBalancaLayout", Rule::Layout, {}};
    }
    return std::nullopt;
}

} // namespace servicechecks
