#include "ScriptRun.h"

#include "AnswerWait.h"
#include "DotsPicture.h"
#include "TerminalConnection.h"

#include <QEventLoop>
#include <QTimer>

namespace {

int WriteAnswer(const Options& options, const TerminalScreen& screen, QTextStream& out,
                QTextStream& err) {
    if (!screen.showsPicture()) {
        // A text answer (a clear screen and a message) has no picture to write.
        for (const QString& line : screen.lines()) {
            out << line << '\n';
        }
        return 0;
    }
    if (!options.png.isEmpty() &&
        !dotspicture::ToImage(screen.dots(), options.scale).save(options.png, "PNG")) {
        err << "plinvard-terminal: cannot write " << options.png << '\n';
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
    TerminalConnection connection(0);
    AnswerWait wait(connection, options.code.value_or(QByteArray()));
    QEventLoop loop;
    int result = -1;
    auto fail = [&](int code, const QString& message) {
        if (result < 0) {
            err << "plinvard-terminal: " << message << '\n';
            result = code;
            loop.quit();
        }
    };
    QObject::connect(&wait, &AnswerWait::answered, &loop, [&] {
        if (result < 0) {
            result = WriteAnswer(options, wait.screen(), out, err);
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
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        fail(exitcode::Failure, QStringLiteral("no answer from %1 within %2 s")
                                    .arg(server)
                                    .arg(options.timeoutMs / 1000.0));
    });
    limit.start(options.timeoutMs);
    connection.open(options.host, options.port, options.from);
    if (result < 0) {
        loop.exec();
    }
    out.flush();
    err.flush();
    return result;
}
