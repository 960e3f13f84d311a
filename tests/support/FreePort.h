#pragma once

#include <string>

// A TCP port that was free a moment ago on every IPv4 address (where the servers listen),
// for a test to write into Configuracao.ini: the system picks it for a socket bound to
// port 0, which is closed again at once. The settings take 0 as no port, so a server under
// test is always given a real one. No port is handed out twice in one test program.
int FreePort();

// FreePort() as the text of a settings value.
std::string FreePortText();
