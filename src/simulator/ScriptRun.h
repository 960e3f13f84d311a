#pragma once

#include "Options.h"

#include <QTextStream>

// The command-line mode: connect once, scan the codes one after the other, write or print
// each answer screen (with its time when there are several). Each code has the whole time
// limit. Returns the exit code (see Options.h): 0 every code answered; 1 no connection, the
// link lost, no answer within the time limit, or a text answer where --png asked for a
// picture; 73 a picture file not written.
int RunScript(const Options& options, QTextStream& out, QTextStream& err);
