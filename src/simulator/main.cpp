#include "AnswerWait.h"
#include "Options.h"
#include "ScriptRun.h"
#include "TerminalWindow.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

// The window, connected at start when an address was given; with --send the codes are scanned
// once the first screen arrived, and with --grab the window is saved once the last answer
// shows.
int RunWindow(const Options& options) {
    TerminalWindow window(options.host, options.port, options.from, options.scale);
    window.show();
    if (options.connectAtStart || !options.codes.isEmpty() || !options.grab.isEmpty()) {
        window.connectToServer();
    }
    if (options.grab.isEmpty() && options.codes.isEmpty()) {
        return QApplication::exec();
    }
    AnswerWait wait(window.connection(), options.codes);
    int result = 0;
    QObject::connect(&wait, &AnswerWait::finished, &window, [&] {
        if (options.grab.isEmpty()) {
            return;
        }
        // The window shows the answer once its repaint ran.
        QTimer::singleShot(100, &window, [&] {
            if (!window.grab().save(options.grab, "PNG")) {
                std::fprintf(stderr, "plinvard-terminal: cannot write %s\n",
                             qPrintable(options.grab));
                result = 2;
            }
            QApplication::quit();
        });
    });
    if (!options.grab.isEmpty()) {
        QTimer::singleShot(options.timeoutMs, &window, [&] {
            std::fprintf(stderr, "plinvard-terminal: no answer within %g s\n",
                         options.timeoutMs / 1000.0);
            result = 1;
            QApplication::quit();
        });
    }
    const int code = QApplication::exec();
    return result != 0 ? result : code;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    QString error;
    {
        // Script mode needs no display, so the options are read before any window system is
        // touched; --help prints and exits here.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("plinvard-terminal"));
        const auto options = ParseOptions(arguments, error);
        if (!options) {
            std::fprintf(stderr, "plinvard-terminal: %s\n", qPrintable(error));
            return 2;
        }
        if (options->scriptMode()) {
            QTextStream out(stdout);
            QTextStream err(stderr);
            return RunScript(*options, out, err);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plinvard-terminal"));
    return RunWindow(*ParseOptions(arguments, error));
}
