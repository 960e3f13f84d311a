#pragma once

// The command-line modes of plinvard, which need no window:
//   --headless      serve terminals without windows until SIGINT or SIGTERM;
//   --lookup CODE   print the answer string of the configured search system for CODE.
namespace commandline {

// True when argv asks for a command-line mode.
bool Wanted(int argc, char** argv);

// Runs the mode that argv asks for; returns the process exit code.
int Run(int argc, char** argv);

} // namespace commandline
