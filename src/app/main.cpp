#include "app/CommandLine.h"
#include "app/DisplayGuard.h"
#include "app/ExitCode.h"
#include "app/ServiceStatus.h"
#include "console/WebConsole.h"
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
#include <optional>

namespace {

// The windowed start: only the notice window is created here; it creates the main window,
// whose creation starts the service.
int RunWindowed(int argc, char** argv, const std::string& folder) {
    static const std::string noDisplay =
        commandline::NoDisplayText("plinvard", "plinvard --headless");
    std::optional<DisplayGuard> guard(std::in_place, noDisplay.c_str(), exitcode::NoDisplay);
    QApplication app(argc, argv);
    guard.reset();
    std::printf("plinvard: program folder %s\n", folder.c_str());
    std::fflush(stdout);
    QApplication::setApplicationName(QStringLiteral("plinvard"));
    // The program's title is the main window's caption and the tray tip; a display name
    // here would be appended by Qt to the title of every dialog and message box.
    QApplication::setWindowIcon(images::ProgramIcon());
    // The program ends through the main window's exit commands only: a window that hides
    // into the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    TerminalService service(folder);
    WebConsole console(service, [&service] { return servicestatus::Current(service); });
    TfmSplash splash(service);
    splash.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    using commandline::Mode;
    std::string error;
    const auto options = commandline::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    // The folder that --help names is only looked at: --help and --version create nothing.
    const auto folderInUse = [&options] {
        return options && !options->folder.empty() ? platform::AbsoluteFolder(options->folder)
                                                   : platform::ProgramFolder();
    };
    if (!options) {
        std::fprintf(stderr, "plinvard: %s\n\n%s", error.c_str(),
                     commandline::Usage(folderInUse()).c_str());
        return exitcode::Usage;
    }
    if (options->mode == Mode::Help) {
        std::fputs(commandline::Usage(folderInUse()).c_str(), stdout);
        return exitcode::Success;
    }
    if (options->mode == Mode::Version) {
        std::fputs(commandline::VersionLine().c_str(), stdout);
        return exitcode::Success;
    }
    if (options->mode == Mode::Windows &&
        !commandline::DisplayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                       std::getenv("QT_QPA_PLATFORM"))) {
        std::fputs(commandline::NoDisplayText("plinvard", "plinvard --headless").c_str(), stderr);
        return exitcode::NoDisplay;
    }
    std::string folder = folderInUse();
    try {
        folder = platform::ChosenFolder(folder);
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "plinvard: cannot use the folder %s: %s\n", folder.c_str(),
                     failure.code().message().c_str());
        return exitcode::Folder;
    }
    if (options->mode != Mode::Windows) {
        return commandline::Run(*options, folder, argc, argv);
    }
    return RunWindowed(argc, argv, folder);
}
