/*
 * Runs one command-line session inside a local event loop: it connects, lets AnswerWait report
 * each answer by signal, writes that answer as text, dots or a PNG file, and turns the outcome
 * into an exit code. The handlers in RunScript share result, which stays below 0 while the run
 * goes on, and worst, the highest code of the answers so far. The last answer, a connection
 * failure, a disconnect or the time limit, whichever comes first, sets result and ends the loop;
 * later signals change nothing.
 */
#include "ScriptRun.h"

#include "AnswerWait.h"
#include "DotsPicture.h"
#include "TerminalConnection.h"
#include "Win1252Text.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

// The picture file of code index: the --png name itself for a single code, otherwise the
// code put before its extension ("answer.png" and 7891: "answer-7891.png"). A code's
// characters that a file name cannot hold become "_".
QString PictureFile(const Options& options, int index) {
    // A run without codes also ends here, so codes[index] is not read from an empty list.
    if (options.codes.size() <= 1) {
        return options.png;
    }
    QString code = win1252::ToText(options.codes[index]);
    for (QChar& c : code) {
        // A code such as 12/7 becomes 12_7, so a slash in it cannot add a directory to the path.
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.')) {
            c = QLatin1Char('_');
        }
    }
    const QFileInfo file(options.png);
    // Only the last extension is split off, and it is cut from the whole name, so a directory
    // stays in front: out/a.b.png and 7891 give out/a.b-7891.png.
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QString base = options.png.left(options.png.size() - suffix.size());
    return base + QLatin1Char('-') + code + suffix;
}

int WriteAnswer(const Options& options, int index, const TerminalScreen& screen, QTextStream& out,
                QTextStream& err) {
    if (!screen.showsPicture()) {
        // A text answer (a clear screen and a message) has no picture to write.
        for (const QString& line : screen.lines()) {
            out << line << '\n';
        }
        if (!options.png.isEmpty()) {
            err << "plinvard-terminal: the answer is text, not a picture: "
                << PictureFile(options, index) << " not written\n";
            return exitcode::Failure;
        }
        return 0;
    }
    const QString file = PictureFile(options, index);
    if (!options.png.isEmpty() &&
        !dotspicture::ToImage(screen.dots(), options.scale).save(file, "PNG")) {
        err << "plinvard-terminal: cannot write " << file << '\n';
        return exitcode::CantCreate;
    }
    if (options.ascii || options.png.isEmpty()) {
        out << dotspicture::ToAscii(screen.dots());
    }
    return 0;
}

} // namespace

int RunScript(const Options& options, QTextStream& out, QTextStream& err) {
    const QString server = QStringLiteral("%1:%2").arg(options.host).arg(options.port);
    // With a retry time of 0 a failed or lost link is final, so the handlers for both can end the
    // run.
    TerminalConnection connection(0);
    AnswerWait wait(connection, options.codes);
    QEventLoop loop;
    int result = -1;
    int worst = 0; // the worst exit code of the answers so far
    auto fail = [&](int code, const QString& message) {
        if (result < 0) {
            err << "plinvard-terminal: " << message << '\n';
            // A picture that could not be written earlier (73) outranks a link lost later (1).
            result = std::max(code, worst);
            loop.quit();
        }
    };
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&wait, &AnswerWait::answered, &loop, [&](int index) {
        if (result >= 0) {
            return;
        }
        if (options.codes.size() > 1) {
            out << "== " << win1252::ToText(options.codes[index]) << " (" << wait.answerMs()
                << " ms)\n";
        } else if (!options.codes.isEmpty()) {
            err << "plinvard-terminal: answered in " << wait.answerMs() << " ms\n";
        }
        worst = std::max(worst, WriteAnswer(options, index, wait.screen(), out, err));
        limit.start(options.timeoutMs); // each code has the whole time limit
    });
    QObject::connect(&wait, &AnswerWait::finished, &loop, [&] {
        if (result < 0) {
            result = worst;
            loop.quit();
        }
    });
    QObject::connect(&connection, &TerminalConnection::failed, &loop, [&](const QString& reason) {
        fail(exitcode::Failure, QStringLiteral("cannot connect to %1: %2").arg(server, reason));
    });
    QObject::connect(&connection, &TerminalConnection::disconnected, &loop, [&] {
        fail(exitcode::Failure,
             QStringLiteral("%1 closed the connection before the answer").arg(server));
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        // The code after the last answered one is named in the message; a run without codes names
        // none.
        const int index = std::max(wait.answeredIndex() + 1, 0);
        const QString code =
            index < options.codes.size()
                ? QStringLiteral(" (code %1)").arg(win1252::ToText(options.codes[index]))
                : QString();
        fail(exitcode::Failure, QStringLiteral("no answer from %1 within %2 s%3")
                                    .arg(server)
                                    .arg(options.timeoutMs / 1000.0)
                                    .arg(code));
    });
    limit.start(options.timeoutMs);
    connection.open(options.host, options.port, options.from);
    // open() can report an unusable local address before it returns. Calling quit() on a loop that
    // is not yet running has no effect, so exec() would then not end.
    if (result < 0) {
        loop.exec();
    }
    out.flush();
    err.flush();
    return result;
}
