#include "app/HeadlessService.h"

#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "terminal/TerminalService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace headless {
namespace {

int signalPipe[2] = {-1, -1};

bool withTimestamps = true;

// The signal number travels as one byte: the loop tells a reload from a stop.
void onSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void printLine(const QString& line) {
    if (withTimestamps) {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        std::printf("%s ", qPrintable(stamp));
    }
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The refresh command of the main window. A screen file that cannot be read or written
// is reported and the service goes on with what it has, as the windows do.
void reload(TerminalService& service) {
    try {
        service.Refresh();
        printLine(QStringLiteral("Reloaded Configuracao.ini and the screens"));
        // A service that started without its product table has no window whose connect
        // button would switch it on: a reload that names an existing table does.
        if (!service.serversOn() &&
            (service.settings().system() != settings::SearchSystem::Table ||
             platform::FileExists(win1252::toLocalPath(service.settings().Tabela)))) {
            if (service.SwitchServersOn()) {
                printLine(QStringLiteral("Listening for terminals on port %1")
                              .arg(service.server().listeningPort()));
            }
        }
    } catch (const std::exception& error) {
        printLine(QStringLiteral("Reload failed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

} // namespace

bool StdoutIsJournal() {
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const int colon = stream.indexOf(':');
    struct stat out {};
    if (colon < 0 || ::fstat(STDOUT_FILENO, &out) != 0) {
        return false;
    }
    return stream.left(colon).toULongLong() == static_cast<qulonglong>(out.st_dev) &&
           stream.mid(colon + 1).toULongLong() == static_cast<qulonglong>(out.st_ino);
}

int Run(const std::string& folder, bool timestamps) {
    withTimestamps = timestamps;
    // Signals reach the event loop through a socket pair, the only safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("plinvard: socketpair");
        return 1;
    }
    TerminalService service(folder);
    // For the benchmark that compares answers drawn every time with answers from the cache.
    if (qEnvironmentVariable("PLINVARD_FRAME_CACHE") == QLatin1String("0")) {
        service.UseFrameCache(false);
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&service] {
        char signal = 0;
        if (::read(signalPipe[0], &signal, 1) == 1 && signal == SIGHUP) {
            reload(service);
            return;
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    // One line per event: the window's log is rebuilt whole at every disconnect, which
    // printed again would grow with the square of the connections.
    QObject::connect(&service, &TerminalService::logEvent, &printLine);
    try {
        // The language as the windowed start loads it, without asking: a stored code other
        // than 9, 10 or 11 runs in Portuguese, and Configuracao.ini is not written.
        service.UseLanguage(service.settings().Linguagem);
        if (!service.Start()) {
            std::fprintf(stderr, "plinvard: cannot listen on port %d: %s\n", service.failedPort(),
                         qPrintable(service.failedReason()));
            return 2;
        }
    } catch (const std::exception& error) {
        // A folder of the program that cannot be written (languages, screens).
        std::fprintf(stderr, "plinvard: cannot start: %s\n", error.what());
        return 3;
    }
    if (service.server().isListening()) {
        printLine(QStringLiteral("Listening for terminals on port %1")
                      .arg(service.server().listeningPort()));
    }
    const int code = QCoreApplication::exec();
    const screens::FrameCache& frames = service.server().frameCache();
    printLine(QStringLiteral("Answer screens: %1 drawn, %2 from the frame cache")
                  .arg(frames.misses())
                  .arg(frames.hits()));
    printLine(QStringLiteral("Stopped"));
    return code;
}

} // namespace headless
