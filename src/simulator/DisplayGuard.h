#pragma once

#include <QtGlobal>

// Held while the QApplication is created: where no platform plugin can reach a display
// (DISPLAY names a server that does not answer, a Wayland socket is gone), Qt would abort
// with its own message and a core dump. The guard prints the program's message instead
// (text) and exits with exitCode. Qt's platform warnings meanwhile are held back: shown if
// the application starts, dropped with the abort that the message replaces.
class DisplayGuard {
public:
    DisplayGuard(const char* text, int exitCode);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};
