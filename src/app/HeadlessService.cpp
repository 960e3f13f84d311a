#include "app/HeadlessService.h"

#include "language/LanguageFiles.h"
#include "platform/Win1252.h"
#include "terminal/TerminalService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <csignal>
#include <exception>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace headless {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void printLine(const QString& line) {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    std::printf("%s %s\n", qPrintable(stamp), line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int Run(const std::string& folder) {
    // Signals reach the event loop through a socket pair, the only safe way out of a handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("plinvard: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    TerminalService service(folder);
    QObject::connect(&service, &TerminalService::logLineAdded, &printLine);
    try {
        // The language as the windowed start loads it, without asking: a stored code other
        // than 9, 10 or 11 runs in Portuguese, and Configuracao.ini is not written.
        language::CreateLanguageFolder(folder);
        service.UseLanguage(service.settings().Linguagem);
        if (!service.Start()) {
            std::fprintf(stderr, "plinvard: cannot listen on port %d: %s\n",
                         service.settings().Porta,
                         qPrintable(service.server().errorString()));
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
    printLine(QStringLiteral("Stopped"));
    return code;
}

} // namespace headless
