#pragma once

#include "querylog/QueryReport.h"

#include <optional>
#include <string>
#include <vector>

// The command line of plinvard. Parsed before any application object exists, so that
// --help, --version and a mistyped option never start the windows.
//   (no mode)        the windows;
//   --headless       serve terminals without windows until SIGINT or SIGTERM (SIGHUP reloads);
//   --lookup CODE    print the answer string of the configured search system for CODE;
//   --report [--days N] [--csv SECTION] [--loja NAME|all]  the report of the query log
//                    (of the chain's database with --loja), or one section of it as CSV;
//   --folder DIR     every file of the program in DIR instead of the executable's folder.
namespace commandline {

enum class Mode { Windows, Headless, Lookup, Report, Help, Version };

struct Options {
    Mode mode = Mode::Windows;
    std::string code;                           // --lookup CODE
    std::string folder;                         // --folder DIR; empty: the executable's folder
    bool noTimestamps = false;                  // --no-timestamps: log lines without a time stamp
    int days = 30;                              // --report --days N
    std::optional<querylog::ReportSection> csv; // --report --csv SECTION
    std::string shop;                           // --report --loja NAME|all; empty: the local log
};

// Parses the arguments after the program name. nullopt with a one-line reason in error
// for an unknown option, a missing value or two modes at once.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string& error);

// The text of --help; folder is the program folder in use.
std::string Usage(const std::string& folder);
// The line of --version.
std::string VersionLine();

// Whether the windowed start can find a display: the values of DISPLAY, WAYLAND_DISPLAY
// and QT_QPA_PLATFORM (nullptr or empty when unset). Qt aborts without one.
bool DisplayAvailable(const char* display, const char* waylandDisplay, const char* qpaPlatform);

// The message of a windowed start without a display, the same in every program: what is
// missing, and the command that works without one.
std::string NoDisplayText(const std::string& program, const std::string& instead);

// Runs --headless or --lookup in folder; returns the process exit code.
int Run(const Options& options, const std::string& folder, int argc, char** argv);

} // namespace commandline
