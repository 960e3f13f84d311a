#include "app/HeadlessService.h"

#include "app/ExitCode.h"
#include "app/LogLine.h"
#include "app/ServiceStatus.h"
#include "console/WebConsole.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "terminal/TerminalService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace headless {
namespace {

using logline::Priority;

int signalPipe[2] = {-1, -1};

bool withTimestamps = true;
bool outIsJournal = false;
bool errIsJournal = false;

// The signal number travels as one byte: the loop tells a reload from a stop.
void onSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void writeLine(std::FILE* stream, bool journal, Priority priority, const QString& text) {
    const QString stamp =
        withTimestamps && !journal
            ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            : QString();
    const std::string line = logline::Format(priority, text, journal, stamp);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

void printLine(Priority priority, const QString& line) {
    writeLine(stdout, outIsJournal, priority, line);
}

// Errors that end the program go to standard error, named by the program.
void printError(const QString& line) {
    writeLine(stderr, errIsJournal, Priority::Error, QStringLiteral("plinvard: ") + line);
}

// The state after a start or a reload, in the log and for the service manager.
void announce(const TerminalService& service) {
    QString status;
    if (service.server().isListening()) {
        // The status first: scripts wait for the "Listening for terminals" line, and the
        // lines after it are the connection events.
        status = servicestatus::Listening(service.server().listeningPort(), service.settings());
        printLine(Priority::Info, status);
        printLine(Priority::Notice, QStringLiteral("Listening for terminals on port %1")
                                        .arg(service.server().listeningPort()));
    } else {
        status = servicestatus::NotListening(service.settings(), service.folder(),
                                             servicestatus::UnderServiceManager(), ::getpid());
        printLine(Priority::Error, status);
    }
    servicestatus::Notify(QStringLiteral("READY=1\nSTATUS=") + status);
}

// The refresh command of the main window. A screen file that cannot be read or written
// is reported and the service goes on with what it has, as the windows do.
void reload(TerminalService& service) {
    servicestatus::Notify(QStringLiteral("RELOADING=1"));
    try {
        service.Refresh();
        printLine(Priority::Notice, QStringLiteral("Reloaded Configuracao.ini and the screens"));
        // A service that started without its product table has no window whose connect
        // button would switch it on: a reload that names an existing table does.
        if (!service.serversOn() &&
            (service.settings().system() != settings::SearchSystem::Table ||
             platform::FileExists(win1252::toLocalPath(service.settings().Tabela)))) {
            if (!service.SwitchServersOn()) {
                printLine(Priority::Error, QStringLiteral("cannot listen on port %1: %2")
                                               .arg(service.failedPort())
                                               .arg(service.failedReason()));
            }
        }
    } catch (const std::exception& error) {
        printLine(Priority::Error,
                  QStringLiteral("Reload failed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    announce(service);
}

int portFailureCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return exitcode::PortBusy;
    case QAbstractSocket::SocketAccessError:
        return exitcode::PortDenied;
    default:
        return exitcode::PortConfig;
    }
}

} // namespace

bool StdoutIsJournal() {
    return logline::IsJournal(STDOUT_FILENO, std::getenv("JOURNAL_STREAM"));
}

int Run(const std::string& folder, bool timestamps) {
    withTimestamps = timestamps;
    outIsJournal = StdoutIsJournal();
    errIsJournal = logline::IsJournal(STDERR_FILENO, std::getenv("JOURNAL_STREAM"));
    // Signals reach the event loop through a socket pair, the only safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("plinvard: socketpair");
        return exitcode::Failure;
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
    // After the handlers: a first line tells a waiting script that a signal is safe now.
    printLine(Priority::Info,
              QStringLiteral("Program folder: %1").arg(QString::fromLocal8Bit(folder.c_str())));

    // One line per event: the window's log is rebuilt whole at every disconnect, which
    // printed again would grow with the square of the connections.
    QObject::connect(&service.log(), &ConnectionLog::happened,
                     [](const QString& line) { printLine(logline::OfEvent(line), line); });
    try {
        // The language as the windowed start loads it, without asking: a stored code other
        // than 9, 10 or 11 runs in Portuguese, and Configuracao.ini is not written.
        service.UseLanguage(service.settings().Linguagem);
        if (!service.Start()) {
            const QString reason = QStringLiteral("cannot listen on port %1: %2")
                                       .arg(service.failedPort())
                                       .arg(service.failedReason());
            servicestatus::Notify(QStringLiteral("STATUS=NOT listening: ") + reason);
            printError(reason);
            return portFailureCode(service.failedError());
        }
    } catch (const std::exception& error) {
        // A folder of the program that cannot be written (languages, screens).
        printError(QStringLiteral("cannot start: %1").arg(QString::fromLocal8Bit(error.what())));
        return exitcode::Folder;
    }
    // The console after the start, so that its line follows the start's notices.
    WebConsole console(service, [&service] { return servicestatus::Current(service); });
    announce(service);
    const int code = QCoreApplication::exec();
    servicestatus::Notify(QStringLiteral("STOPPING=1"));
    const screens::FrameCache& frames = service.server().frameCache();
    printLine(Priority::Info, QStringLiteral("Answer screens: %1 drawn, %2 from the frame cache")
                                  .arg(frames.misses())
                                  .arg(frames.hits()));
    printLine(Priority::Notice, QStringLiteral("Stopped"));
    return code;
}

} // namespace headless
