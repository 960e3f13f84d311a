#include "terminal/PortCheck.h"

namespace terminal {

PortCheck CheckPort(const char* key, int setting, int lastGood) {
    if (setting >= 0 && setting <= 65535) {
        return {setting, {}};
    }
    return {lastGood, std::string(key) + "=" + std::to_string(setting) +
                          " is not a port (1 to 65535): the server keeps port " +
                          std::to_string(lastGood)};
}

} // namespace terminal
