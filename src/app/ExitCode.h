#pragma once

// The exit codes of plinvard, one meaning each. Past 2 they are the BSD sysexits values,
// which systemd names in `systemctl status` (USAGE is left to 2, which it calls
// INVALIDARGUMENT). The table is printed by --help and written in the README.
namespace exitcode {

inline constexpr int Success = 0;
// The command ran and failed: a lookup that no search can answer, a report without a log.
inline constexpr int Failure = 1;
// An unknown option, a missing or malformed value, two modes at once.
inline constexpr int Usage = 2;
// The windows were asked for and no display can be reached.
inline constexpr int NoDisplay = 69; // EX_UNAVAILABLE
// The program folder cannot be created or written (languages, screens).
inline constexpr int Folder = 73; // EX_CANTCREAT
// Another program listens on the terminal port or the external search port.
inline constexpr int PortBusy = 75; // EX_TEMPFAIL: a restart may find it free
// A port below 1024 without root or the CAP_NET_BIND_SERVICE capability.
inline constexpr int PortDenied = 77; // EX_NOPERM
// A port in Configuracao.ini outside 1..65535, or one that cannot be opened otherwise.
inline constexpr int PortConfig = 78; // EX_CONFIG

// The lines of --help that list them.
inline constexpr const char* Table =
    "Exit codes:\n"
    "  0   success\n"
    "  1   the command failed (a lookup, a report)\n"
    "  2   usage error: unknown option, missing or bad value\n"
    "  69  no display for the windows (try --headless)\n"
    "  73  the program folder cannot be created or written\n"
    "  75  the port is taken by another program\n"
    "  77  the port needs root or CAP_NET_BIND_SERVICE (below 1024)\n"
    "  78  the port in Configuracao.ini cannot be used\n";

} // namespace exitcode
