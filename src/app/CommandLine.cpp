/*
 * Turns the program's arguments into an Options value and runs the modes that need no windows.
 * Parse either returns complete options or a one-line reason, and creates no application object.
 * Run then picks the path by mode, and each path creates the one Qt application object it needs
 * before doing its work. Run treats every mode other than Lookup and Report as headless, so a
 * caller has to deal with the windows, help and version modes before calling it. The remaining
 * functions only build texts or judge environment values handed to them.
 */
#include "app/CommandLine.h"

#include "app/ExitCode.h"
#include "app/HeadlessService.h"
#include "app/QueryReport.h"
#include "platform/Win1252.h"
#include "search/SearchSystems.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PLINVARD_VERSION
// Used when the build does not define the version itself.
#define PLINVARD_VERSION "unknown"
#endif

namespace commandline {
namespace {

int Lookup(const Options& options, const std::string& folder, int argc, char** argv) {
    // The search systems need an event loop (the web search) but no screen and no fonts.
    QCoreApplication app(argc, argv);
    std::string problem;
    // A problem here is reported but does not stop the lookup, which goes on with the settings
    // returned.
    const Settings settings = settings::LoadSettings(folder, &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "plinvard: %s (settings not read: every key takes its default)\n",
                     problem.c_str());
    }
    SearchSystems search(settings);
    // Search messages go to standard error, so that standard output carries nothing but the answer
    // line and can be read by a script.
    const auto toStderr = [](const std::string& line) {
        std::fprintf(stderr, "plinvard: %s\n", line.c_str());
    };
    search.table().setLog(toStderr);
    search.database().setLog(toStderr);
    const auto answer = search.Lookup(options.code);
    if (!answer) {
        std::fprintf(stderr, "plinvard: the external search program answers only "
                             "terminals; --lookup needs the table or web search\n");
        return exitcode::Failure;
    }
    // The answer's Windows-1252 bytes in the terminal's own encoding.
    const QByteArray text = win1252::toUnicode(search::AnswerString(*answer)).toLocal8Bit();
    // Written by length rather than as a format string, so a percent sign in a product text is
    // printed as it is.
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    return exitcode::Success;
}

} // namespace

// Each pass splits off an "=VALUE" part, checks that the name is known, settles whether it has its
// value, then stores it. Rules that span several options wait until the loop ends, because options
// may come in any order.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error) {
    Options options;
    std::string reportOption; // --days, --csv or --loja, which only the report takes
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--name=VALUE" is the same as "--name VALUE".
        std::string name = args[i];
        std::optional<std::string> value;
        // Only the first "=" splits, so "--lookup=a=b" looks up "a=b". A short option is not
        // split: "-h=1" stays whole and is refused as unknown.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // A new option has to be added to one of these two lists and also get its own branch
        // below, since the last branch takes whatever is left as --folder.
        const bool takesValue = name == "--lookup" || name == "--folder" || name == "--days" ||
                                name == "--csv" || name == "--loja";
        const bool flag = name == "--help" || name == "-h" || name == "--version" || name == "-v" ||
                          name == "--headless" || name == "--no-timestamps" || name == "--report";
        if (!takesValue && !flag) {
            error =
                (name.size() > 1 && name[0] == '-' ? "unknown option " : "unexpected argument ") +
                name;
            return std::nullopt;
        }
        // For --csv a following argument that starts with "-" counts as a missing section, so
        // "--csv --days 7" gets the list of sections instead of an error about a section called
        // "--days".
        const bool noSection =
            value ? value->empty() : i + 1 >= args.size() || args[i + 1].rfind('-', 0) == 0;
        if (name == "--csv" && noSection) {
            // The four sections are four tables; a spreadsheet opens one.
            error = "option --csv needs a section, one of: " + querylog::SectionNameList();
            return std::nullopt;
        }
        if (takesValue && !value) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, so "--lookup -5" searches for
            // "-5". Advancing i keeps it from being parsed as an option itself.
            value = args[++i];
        } else if (!takesValue && value) {
            error = "option " + name + " takes no value";
            return std::nullopt;
        }
        if (name == "--help" || name == "-h") {
            // Only noted here: parsing goes on, so a mistyped option after --help is still an
            // error.
            help = true;
        } else if (name == "--version" || name == "-v") {
            version = true;
        } else if (name == "--no-timestamps") {
            options.noTimestamps = true;
        } else if (name == "--csv") {
            const auto section = querylog::SectionNamed(*value);
            if (!section) {
                error =
                    "unknown section --csv " + *value + ", one of: " + querylog::SectionNameList();
                return std::nullopt;
            }
            // Naming the same section twice is accepted; two different ones are not.
            if (options.csv && *options.csv != *section) {
                error = "option --csv takes one section: one table per run";
                return std::nullopt;
            }
            options.csv = section;
            // Remembered for the check after the loop, as --report may still follow. With several
            // such options the last one is named in the error.
            reportOption = name;
        } else if (name == "--loja") {
            if (value->empty()) {
                error = "option --loja needs a shop's name, or all";
                return std::nullopt;
            }
            options.shop = *value;
            reportOption = name;
        } else if (name == "--days") {
            const int days = std::atoi(value->c_str());
            // atoi stops at the first character that is no digit, so "7x" would pass as 7 without
            // the second test. The first test refuses "0" and an empty value, which also gives 0.
            if (days <= 0 || value->find_first_not_of("0123456789") != std::string::npos) {
                error = "option --days needs a whole number of days";
                return std::nullopt;
            }
            options.days = days;
            reportOption = name;
        } else if (name == "--headless" || name == "--lookup" || name == "--report") {
            const Mode mode = name == "--headless" ? Mode::Headless
                              : name == "--lookup" ? Mode::Lookup
                                                   : Mode::Report;
            // Windows is the starting value and stands for no mode chosen yet. Repeating the same
            // mode is allowed, and a second --lookup replaces the code.
            if (options.mode != Mode::Windows && options.mode != mode) {
                error = "--headless, --lookup and --report exclude each other";
                return std::nullopt;
            }
            options.mode = mode;
            // Only --lookup can have a value here, because one given to the two flags was refused
            // above.
            if (value) {
                options.code = *value;
            }
        } else { // --folder
            // An empty folder in the options means that none was given, so an empty value cannot
            // be accepted as a choice.
            if (value->empty()) {
                error = "option --folder needs a folder";
                return std::nullopt;
            }
            options.folder = *value;
        }
    }
    // Help and version win over everything else, as they start nothing.
    if (!help && !version && !reportOption.empty() && options.mode != Mode::Report) {
        error = "option " + reportOption + " goes with --report";
        return std::nullopt;
    }
    // With both given, help is shown rather than the version.
    if (help) {
        options.mode = Mode::Help;
    } else if (version) {
        options.mode = Mode::Version;
    }
    return options;
}

// The section names and the exit codes are taken from the places that define them, so this text
// follows when either changes.
std::string Usage(const std::string& folder) {
    return "Usage: plinvard [--folder DIR] [--headless [--no-timestamps] | --lookup CODE |\n"
           "                --report [--days N] [--csv SECTION] [--loja NAME|all]]\n"
           "\n"
           "Serves price-checker terminals over TCP.\n"
           "\n"
           "Modes:\n"
           "  (none)           the windows: notice, main window, configuration\n"
           "  --headless       serve terminals without windows; connection-log lines go to\n"
           "                   standard output; SIGHUP reloads Configuracao.ini and the\n"
           "                   screens, SIGINT and SIGTERM stop\n"
           "  --lookup CODE    print the answer string of the configured search for CODE\n"
           "  --report         the query log of Consultas.db: codes not found, most asked\n"
           "                   codes, answers per terminal, answer times, in the language\n"
           "                   of [Programa] Linguagem; --days N (30) looks back N days;\n"
           "                   --csv SECTION prints one section as one CSV table (UTF-8),\n"
           "                   SECTION one of: " +
           querylog::SectionNameList() +
           "\n"
           "                   --loja NAME reads the chain's log ([Registro] Driver=QPSQL)\n"
           "                   for one shop, --loja all for every shop\n"
           "\n"
           "Options:\n"
           "  --folder DIR     keep every file (Configuracao.ini, Telas/, Language/) in DIR,\n"
           "                   created if missing, instead of the program folder below\n"
           "  --no-timestamps  log lines without a time stamp (also when standard output is\n"
           "                   the system journal)\n"
           "  -h, --help       this text\n"
           "  -v, --version    the version\n"
           "\n"
           "Program folder: the executable's folder where it can be written (not under /usr),\n"
           "else /var/lib/plinvard where it can be read (the service's), else the user's\n"
           "data folder. In use: " +
           folder + "\n\n" + exitcode::Table;
}

std::string VersionLine() {
    return std::string("plinvard ") + PLINVARD_VERSION + "\n";
}

bool DisplayAvailable(const char* display, const char* waylandDisplay, const char* qpaPlatform) {
    // A variable that is set but empty counts as unset.
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    if (!set(qpaPlatform)) {
        return set(display) || set(waylandDisplay);
    }
    // Qt tries the platforms of a list such as "wayland;xcb" in turn, each maybe with
    // ":options"; offscreen, minimal, vnc, eglfs and linuxfb need no display server.
    const std::string list(qpaPlatform);
    // Each round handles one entry between semicolons. After the last entry end is the list's
    // size, so start passes it and the loop stops.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string entry = list.substr(start, end - start);
        const std::string platform = entry.substr(0, entry.find(':'));
        // The name xcb must match exactly, while a prefix is enough for wayland, so "wayland-egl"
        // counts too. With "wayland;xcb" and only DISPLAY set, the first entry fails and the
        // second, starting at 8, succeeds. An empty entry proves nothing and is passed over.
        if (platform == "xcb"                   ? set(display)
            : platform.rfind("wayland", 0) == 0 ? set(waylandDisplay)
                                                : !platform.empty()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string NoDisplayText(const std::string& program, const std::string& instead) {
    return program + ": no display found (neither DISPLAY nor WAYLAND_DISPLAY is set, or its " +
           "server does not answer), so the windows cannot open.\n" +
           "Without windows, run: " + instead + "\n";
}

// The application object of each path lives on the stack here or in Lookup, so it lasts until that
// path's work is done.
int Run(const Options& options, const std::string& folder, int argc, char** argv) {
    if (options.mode == Mode::Lookup) {
        return Lookup(options, folder, argc, argv);
    }
    if (options.mode == Mode::Report) {
        QCoreApplication app(argc, argv); // the database drivers are plugins
        return RunReport(folder, options.days, options.csv, options.shop);
    }
    // Pictures and fonts need a GUI platform; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The folder Qt would pick anyway, made private up front so that a service started
        // from a system script does not warn about it on every start.
        const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(::getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Both variables have to be set before this line, because the constructor chooses and loads
    // the platform.
    QGuiApplication app(argc, argv);
    // The journal stamps its lines itself, so a time stamp is left out there even without
    // --no-timestamps.
    return headless::Run(folder, !options.noTimestamps && !headless::StdoutIsJournal());
}

} // namespace commandline
