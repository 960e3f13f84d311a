#include "app/CommandLine.h"
#include "gui/PrincipalImages.h"
#include "gui/TfmPrincipal.h"
#include "gui/TfmSplash.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "terminal/TerminalService.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The windowed start: only the notice window is created here; it creates the main window,
// whose creation starts the service.
int RunWindowed(int argc, char** argv, const std::string& folder) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plinvard"));
    // The program's title is the main window's caption and the tray tip; a display name
    // here would be appended by Qt to the title of every dialog and message box.
    QApplication::setWindowIcon(images::ProgramIcon());
    // The program ends through the main window's exit commands only: a window that hides
    // into the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    TerminalService service(folder);
    TfmSplash splash(service);
    splash.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    using commandline::Mode;
    std::string error;
    const auto options = commandline::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "plinvard: %s\n\n%s", error.c_str(),
                     commandline::Usage(platform::ProgramFolder()).c_str());
        return 2;
    }
    std::string folder;
    try {
        folder = options->folder.empty() ? platform::ProgramFolder()
                                         : platform::ChosenFolder(options->folder);
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "plinvard: cannot use the folder %s: %s\n", options->folder.c_str(),
                     failure.code().message().c_str());
        return 3;
    }
    switch (options->mode) {
    case Mode::Help:
        std::fputs(commandline::Usage(folder).c_str(), stdout);
        return 0;
    case Mode::Version:
        std::fputs(commandline::VersionLine().c_str(), stdout);
        return 0;
    case Mode::Headless:
    case Mode::Lookup:
    case Mode::Report:
        return commandline::Run(*options, folder, argc, argv);
    case Mode::Windows:
        break;
    }
    if (!commandline::DisplayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                       std::getenv("QT_QPA_PLATFORM"))) {
        std::fputs("plinvard: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so "
                   "the windows cannot open.\n"
                   "To serve terminals without windows, run: plinvard --headless\n",
                   stderr);
        return 1;
    }
    return RunWindowed(argc, argv, folder);
}
