#include "app/CommandLine.h"

#include "app/HeadlessService.h"
#include "app/QueryReport.h"
#include "platform/ProgramFolder.h"
#include "terminal/TerminalService.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace commandline {

bool Wanted(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "--lookup") == 0 ||
            std::strcmp(argv[i], "--report") == 0) {
            return true;
        }
    }
    return false;
}

int Run(int argc, char** argv) {
    // Pictures and fonts need a GUI platform; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The folder Qt would pick anyway, made private up front so that a service started
        // from a system script does not warn about it on every start.
        const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(::getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication app(argc, argv);
    const std::string folder = platform::ProgramFolder();
    if (const int status = ReportFromArguments(argc, argv, folder); status >= 0) {
        return status;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lookup") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "usage: plinvard --lookup CODE\n");
                return 1;
            }
            TerminalService service(folder);
            const auto answer = service.Lookup(argv[i + 1]);
            if (!answer) {
                std::fprintf(stderr, "plinvard: the external search program answers only "
                                     "terminals; --lookup needs the table or web search\n");
                return 1;
            }
            std::fwrite(answer->data(), 1, answer->size(), stdout);
            std::fputc('\n', stdout);
            return 0;
        }
    }
    return headless::Run(folder);
}

} // namespace commandline
