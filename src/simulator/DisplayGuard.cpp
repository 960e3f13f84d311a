/*
 * Swaps in a Qt message handler for the guard's lifetime and puts the former one back at the end.
 * The handler is a plain function, so its state lives in file-level variables, which allow one
 * guard at a time.
 */
#include "DisplayGuard.h"

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler previous = nullptr;
const char* message = nullptr;
int code = 1;
QStringList held;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        // The text is held by pointer, so it must outlive the guard.
        std::fputs(message, stderr);
        std::fflush(stderr);
        std::_Exit(code);
    }
    if (type != QtFatalMsg && context.category != nullptr &&
        std::strncmp(context.category, "qt.qpa", 6) == 0) {
        held.append(text);
        return;
    }
    if (previous != nullptr) {
        previous(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

} // namespace

DisplayGuard::DisplayGuard(const char* text, int exitCode) {
    message = text;
    code = exitCode;
    previous = qInstallMessageHandler(handler);
}

DisplayGuard::~DisplayGuard() {
    // The former handler returns first; otherwise these lines would go through the guard's own
    // handler again instead of being shown.
    qInstallMessageHandler(previous);
    for (const QString& line : held) {
        qWarning("%s", qPrintable(line));
    }
    held.clear();
}
