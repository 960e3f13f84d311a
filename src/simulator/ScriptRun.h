#pragma once

#include "Options.h"

#include <QTextStream>

// The command-line mode: connect once, scan the code, write or print the answer screen.
// Returns the exit code: 0 answered, 1 no answer within the time limit or the link lost,
// 2 no connection or the picture file not written.
int RunScript(const Options& options, QTextStream& out, QTextStream& err);
