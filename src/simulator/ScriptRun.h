#pragma once

#include "Options.h"

#include <QTextStream>

// The command-line mode: connect once, scan the code, write or print the answer screen.
// Returns the exit code (see Options.h): 0 answered; 1 no connection, the link lost or no
// answer within the time limit; 73 the picture file not written.
int RunScript(const Options& options, QTextStream& out, QTextStream& err);
