#pragma once

#include <optional>
#include <string>

namespace terminal {

// A port read from the settings, checked before a server is opened on it. 1 to 65535 is a
// port; anything else is no port, 0 included (the system would pick a free port that no
// terminal is set up for, with nothing said): the server keeps the last port of the
// settings that was one, or, when there was none yet, is given the setting as it is and
// fails to open on it.
struct PortCheck {
    int port;            // the port to open
    std::string problem; // empty, or the log line that says the setting is no port
};

// key names the setting in the log line ("Porta", "Porta de pesquisa").
PortCheck CheckPort(const char* key, int setting, std::optional<int> lastGood);

} // namespace terminal
