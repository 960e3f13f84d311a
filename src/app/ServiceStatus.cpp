/*
 * Composes the status sentence of the service and passes state to the service manager. Current
 * asks the service whether its port listens and picks Listening or NotListening; Listening in turn
 * describes the search system, which for a product table means counting its lines. The texts are
 * built from the settings at each call and nothing is cached, so a status asked for after a reload
 * describes the new settings.
 */
#include "app/ServiceStatus.h"

#include "platform/RegularFile.h"
#include "platform/Win1252.h"
#include "terminal/TerminalService.h"
#include "terminal/TerminalTable.h"

#include <cstdlib>
#include <systemd/sd-daemon.h>
#include <unistd.h>
#include <vector>

namespace servicestatus {
namespace {

QString SearchDescription(const Settings& settings) {
    switch (settings.Sistema_Pesquisa) {
    case 0: {
        const std::string path = win1252::toLocalPath(settings.Tabela);
        // This reads the table through on each call, so the cost of a status line grows with the
        // file, up to MaxCountedBytes.
        const std::int64_t lines = CountTableLines(path);
        // The two-argument form of arg fills both places in one pass, so a "%2" within the table's
        // name is not taken for a place marker.
        return QStringLiteral("table %1 (%2)")
            .arg(win1252::toUnicode(settings.Tabela),
                 lines < 0    ? QStringLiteral("lines not counted")
                 : lines == 1 ? QStringLiteral("1 line")
                              : QStringLiteral("%1 lines").arg(lines));
    }
    case 1:
        return QStringLiteral("external search on port %1").arg(settings.PortaPesquisa);
    case 3:
        return QStringLiteral("database search (%1)").arg(win1252::toUnicode(settings.BancoDriver));
    default:
        return QStringLiteral("web search %1").arg(win1252::toUnicode(settings.URL));
    }
}

} // namespace

QString Listening(int port, const Settings& settings) {
    return QStringLiteral("Listening on port %1, %2 terminals, %3")
        .arg(port)
        .arg(NoSlot)
        .arg(SearchDescription(settings));
}

QString NotListening(const Settings& settings, const std::string& folder, bool underSystemd,
                     long long pid) {
    const QString table = win1252::toUnicode(settings.Tabela);
    QString text = settings.Tabela.empty()
                       ? QStringLiteral("NOT listening: no product table set")
                       : QStringLiteral("NOT listening: table %1 missing").arg(table);
    if (underSystemd) {
        // The closing slash keeps the match to whole folder names: "/home/x" gets the hint,
        // "/homestead/x" does not.
        for (const char* hidden : {"/home/", "/root/", "/run/user/"}) {
            if (table.startsWith(QLatin1String(hidden))) {
                text += QStringLiteral(" (the service cannot see /home, /root or /run/user: "
                                       "move the table, e.g. to /var/lib/plinvard)");
                break;
            }
        }
    }
    // No separator is added between folder and file name, so folder has to end with one.
    text += QStringLiteral(": set Tabela in %1Configuracao.ini, then ")
                .arg(QString::fromLocal8Bit(folder.c_str()));
    text += underSystemd ? QStringLiteral("systemctl reload plinvard")
                         : QStringLiteral("kill -HUP %1").arg(pid);
    return text;
}

std::int64_t CountTableLines(const std::string& path) {
    // A file of the kernel's pseudo file systems may block its reader for ever.
    if (path.rfind("/proc/", 0) == 0 || path.rfind("/sys/", 0) == 0) {
        return -1;
    }
    platform::RegularFile file(path);
    if (!file.ok() || file.info().st_size > MaxCountedBytes) {
        return -1;
    }
    std::int64_t lines = 0;
    bool open = false; // bytes since the last CR
    std::vector<char> buffer(65536);
    // Both flags outlive a buffer, so a CR LF split between two reads still counts once. "A", CR,
    // LF, "B" gives 1 at the CR, skips the LF, and the open "B" makes 2 at the return; without the
    // "B" the result is 1.
    for (bool end = false; !end;) {
        const ssize_t n = ::read(file.fd(), buffer.data(), buffer.size());
        if (n < 0) {
            return -1;
        }
        end = n == 0;
        for (ssize_t i = 0; i < n && !end; ++i) {
            if (buffer[i] == 26) {
                end = true;
            } else if (buffer[i] == '\r') {
                ++lines;
                open = false;
            } else if (buffer[i] != '\n' || open) {
                open = true; // the LF of a CR LF belongs to the line end
            }
        }
    }
    return lines + (open ? 1 : 0);
}

bool UnderServiceManager() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket != nullptr && *socket != '\0';
}

void Notify(const QString& state) {
    // The 0 leaves NOTIFY_SOCKET in the environment; with it removed, later notifications would go
    // nowhere and UnderServiceManager would turn false.
    sd_notify(0, state.toUtf8().constData());
}

QString Current(const TerminalService& service) {
    if (service.server().isListening()) {
        return Listening(service.server().listeningPort(), service.settings());
    }
    return NotListening(service.settings(), service.folder(), UnderServiceManager(), ::getpid());
}

} // namespace servicestatus
