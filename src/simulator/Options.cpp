/*
 * Turns the command line into an Options value, or into an error text and no value. The parser
 * first checks the syntax, then help and version return early, and after that the values are
 * checked and stored one by one, the first bad one ending the run through. Codes from --send and
 * from the --codes file end up in one list. The scale is checked late because its range depends on
 * settings stored before it.
 */
#include "Options.h"

#include "Win1252Text.h"

#include <QCommandLineParser>
#include <QFile>

std::optional<Options> ParseOptions(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows what a price-checker terminal shows: connects to the terminal server as a "
        "terminal does, in a window or, for scripts, once from the command line."));
    // The help and version options are kept because parse() does not act on them; they are tested
    // by hand below.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption host({QStringLiteral("host")},
                                  QStringLiteral("Server address (default 127.0.0.1)."),
                                  QStringLiteral("address"));
    const QCommandLineOption port({QStringLiteral("port")},
                                  QStringLiteral("Server port (default 1001)."),
                                  QStringLiteral("port"));
    const QCommandLineOption from(
        {QStringLiteral("from")},
        QStringLiteral("Local address to connect from; the server tells terminals apart by it "
                       "(127.0.0.2, 127.0.0.3 ... on loopback)."),
        QStringLiteral("address"));
    const QCommandLineOption send(
        {QStringLiteral("send")},
        QStringLiteral("Scan this code (sent with CR) and take the answer screen. Given several "
                       "times, the codes are scanned one after the other on one connection."),
        QStringLiteral("code"));
    const QCommandLineOption codes({QStringLiteral("codes")},
                                   QStringLiteral("Scan the codes of this file, one a line, after "
                                                  "those of --send."),
                                   QStringLiteral("file"));
    const QCommandLineOption png(
        {QStringLiteral("png")},
        QStringLiteral("Write the answer picture to this PNG file; with several codes, one file "
                       "per code, the code before the extension (answer-7891.png)."),
        QStringLiteral("file"));
    const QCommandLineOption ascii({QStringLiteral("ascii")},
                                   QStringLiteral("Print the answer picture as text: '#' dark, "
                                                  "'.' light."));
    const QCommandLineOption scale({QStringLiteral("scale")},
                                   QStringLiteral("Pixels per dot: 1 to 16 for --png (default "
                                                  "4), 2 to 6 in the window."),
                                   QStringLiteral("n"));
    const QCommandLineOption timeout({QStringLiteral("timeout")},
                                     QStringLiteral("Seconds to wait for the answer (default 5)."),
                                     QStringLiteral("seconds"));
    const QCommandLineOption window({QStringLiteral("window")},
                                    QStringLiteral("Open the window even with --send."));
    const QCommandLineOption grab({QStringLiteral("grab")},
                                  QStringLiteral("Window: save a picture of the window to this "
                                                 "PNG file once the answer shows, then quit."),
                                  QStringLiteral("file"));
    // Options must be registered before parse(), which reports any other as unknown. The help text
    // lists them in this order.
    parser.addOptions({host, port, from, send, codes, png, ascii, scale, timeout, window, grab});
    // Host, port, scale and timeout are overwritten only when given, and otherwise keep the
    // initial values of Options.
    Options options;
    // parse() returns its errors, where process() would print them and end the program. It skips
    // the first argument, so the list must start with the program name.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    // Help comes before the checks of the values, so "--help --port 0" still shows it. An unknown
    // option beside --help has already failed in parse().
    if (parser.isSet(helpOption)) {
        options.help = true;
        options.helpText =
            parser.helpText() + QStringLiteral("\nExit codes:\n"
                                               "  0   the answer was shown, written or printed\n"
                                               "  1   no answer: no connection, the link lost, "
                                               "or nothing within --timeout\n"
                                               "  2   usage error: unknown option, missing or "
                                               "bad value\n"
                                               "  69  no display for the window (use --send)\n"
                                               "  73  the picture file cannot be written\n");
        return options;
    }
    if (parser.isSet(versionOption)) {
        options.version = true;
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // What counts is that an option was given, not its value: "--port 1001" sets this although it
    // names the default.
    options.connectAtStart = parser.isSet(host) || parser.isSet(port) || parser.isSet(from);
    if (parser.isSet(host)) {
        options.host = parser.value(host);
    }
    bool ok = true;
    if (parser.isSet(port)) {
        const uint value = parser.value(port).toUInt(&ok);
        // The range is checked before the cast to 16 bits, which would turn 65537 into 1. Text
        // that is no number, or a negative one, clears ok.
        if (!ok || value == 0 || value > 65535) {
            error = QStringLiteral("--port must be 1 to 65535");
            return std::nullopt;
        }
        options.port = static_cast<quint16>(value);
    }
    options.from = parser.value(from);
    // values() keeps the order of the command line, and the codes of the file are appended after
    // these, so an index in the list follows the order of scanning.
    for (const QString& code : parser.values(send)) {
        options.codes.append(win1252::ToBytes(code));
    }
    if (parser.isSet(codes)) {
        QFile file(parser.value(codes));
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            return std::nullopt;
        }
        // A line is a code; blank lines and the line ends are no part of one. The file is
        // read a line at a time, and no further than the codes a run takes.
        while (!file.atEnd() && options.codes.size() <= MaxCodes) {
            const QByteArray line = file.readLine(4096).trimmed();
            if (!line.isEmpty()) {
                // The file is read as UTF-8 and converted to Windows-1252, so a code gives the
                // same bytes here as through --send.
                options.codes.append(win1252::ToBytes(QString::fromUtf8(line)));
            }
        }
    }
    // The limit applies to both sources together and also catches too many --send codes when no
    // file was given.
    if (options.codes.size() > MaxCodes) {
        error = QStringLiteral("at most %1 codes in one run").arg(MaxCodes);
        return std::nullopt;
    }
    // value() gives an empty string for an option that was not set, so png, grab and from need no
    // test of their own.
    options.png = parser.value(png);
    options.ascii = parser.isSet(ascii);
    // --grab needs a window to take its picture from, so it implies --window, and with it the
    // narrower scale range below.
    options.window = parser.isSet(window) || parser.isSet(grab);
    options.grab = parser.value(grab);
    if (parser.isSet(scale)) {
        options.scale = parser.value(scale).toInt(&ok);
        // scriptMode() is asked of the options stored so far, so this check must stay below the
        // codes, picture and window settings. A scale of 12 passes in script mode without a
        // window, while "--window --scale 12" is refused because the range is then 2 to 6.
        const int highest = options.window || !options.scriptMode() ? 6 : 16;
        const int lowest = options.window || !options.scriptMode() ? 2 : 1;
        // toInt() gives 0 for text that is no number; ok is tested as well, so the refusal does
        // not depend on the lower bound.
        if (!ok || options.scale < lowest || options.scale > highest) {
            error = QStringLiteral("--scale must be %1 to %2").arg(lowest).arg(highest);
            return std::nullopt;
        }
    }
    if (parser.isSet(timeout)) {
        const double seconds = parser.value(timeout).toDouble(&ok);
        // The longest wait taken is one hour, which makes 3600000 ms and fits an int.
        if (!ok || seconds <= 0 || seconds > 3600) {
            error = QStringLiteral("--timeout must be a number of seconds above 0");
            return std::nullopt;
        }
        // Fractions of a second are kept down to the millisecond: 2.5 gives 2500, and anything
        // finer is cut off.
        options.timeoutMs = static_cast<int>(seconds * 1000);
    }
    return options;
}
