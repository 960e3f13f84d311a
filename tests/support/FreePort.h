#pragma once

#include <string>

// A TCP port for a server under test to be given in Configuracao.ini (the settings take 0
// as no port, so a test cannot leave the choice to the system). The port is free on every
// IPv4 address (where the servers listen) when it is handed out, and lies below the
// system's range of ports for sockets bound to port 0 and outgoing connections
// (/proc/sys/net/ipv4/ip_local_port_range), so no client of this or another test takes it
// before its server listens. Test programs running side by side each claim their ports
// under /tmp/plinvard-test-ports (a file per port, claimed under an flock and kept for a
// minute), so no two of them get the same port in that time, and no port is handed out
// twice in one program.
int FreePort();

// FreePort() as the text of a settings value.
std::string FreePortText();
