#pragma once

#include "settings/Settings.h"

#include <QString>
#include <cstdint>
#include <string>

class TerminalService;

// What the headless service tells the service manager (systemd's sd_notify: READY=1 once
// the terminal port listens or the service has decided not to, STATUS= for
// `systemctl status`) and its own log, in the same words.
namespace servicestatus {

// "Listening on port 1001, 32 terminals, table /srv/produtos.txt (1500 lines)"; the
// search system is named by what it reads.
QString Listening(int port, const Settings& settings);

// "NOT listening: table PATH missing: set Tabela in FOLDER/Configuracao.ini, then
// systemctl reload plinvard" (under systemd; elsewhere the reload is SIGHUP to pid). A
// table under /home, /root or /run/user is named as out of the service's sight.
QString NotListening(const Settings& settings, const std::string& folder, bool underSystemd,
                     long long pid);

// The lines of the product table at path (a local path) as its search counts them: a CR
// ends a line, byte 26 ends the file; a last line without CR counts. -1 when it cannot be
// read, or is larger than MaxCountedBytes (counting takes a moment per 100 MB).
inline constexpr std::int64_t MaxCountedBytes = std::int64_t{256} << 20;
std::int64_t CountTableLines(const std::string& path);

// The status line of service as it stands: Listening while the terminal port listens,
// else NotListening.
QString Current(const TerminalService& service);

// Whether a service manager waits for our notifications (NOTIFY_SOCKET is set).
bool UnderServiceManager();

// Sends state ("READY=1\nSTATUS=...") to the service manager; nothing without one.
void Notify(const QString& state);

} // namespace servicestatus
