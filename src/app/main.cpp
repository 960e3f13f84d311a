#include "app/CommandLine.h"
#include "gui/TfmSplash.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "gui/PrincipalImages.h"
#include "terminal/TerminalService.h"
#include "gui/TfmPrincipal.h"

#include <QApplication>

namespace {

// The windowed start: only the notice window is created here; it creates the main window,
// whose creation starts the service.
int RunWindowed(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plinvard"));
    // The program's title is the main window's caption and the tray tip; a display name
    // here would be appended by Qt to the title of every dialog and message box.
    QApplication::setWindowIcon(images::ProgramIcon());
    // The program ends through the main window's exit commands only: a window that hides
    // into the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    TerminalService service(platform::ProgramFolder());
    TfmSplash splash(service);
    splash.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    if (commandline::Wanted(argc, argv)) {
        return commandline::Run(argc, argv);
    }
    return RunWindowed(argc, argv);
}
