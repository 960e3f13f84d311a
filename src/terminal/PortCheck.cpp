/*
 * Decides which port a server opens: a valid setting passes through, otherwise the last good port
 * or the setting itself is returned with a log line.
 */
#include "terminal/PortCheck.h"

#include "platform/ServerSocket.h"

namespace terminal {

PortCheck CheckPort(const char* key, int setting, std::optional<int> lastGood) {
    if (ServerSocket::IsTcpPort(setting)) {
        return {setting, {}};
    }
    const std::string said =
        std::string(key) + "=" + std::to_string(setting) + " is not a port (1 to 65535)";
    if (!lastGood) {
        return {setting, said};
    }
    return {*lastGood, said + ": the server keeps port " + std::to_string(*lastGood)};
}

} // namespace terminal
