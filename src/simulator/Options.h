#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The program's command line.
struct Options {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 1001;
    QString from;
    // --send (one or more) and --codes: Windows-1252 bytes, without the CR, in order.
    QList<QByteArray> codes;
    QString png;
    bool ascii = false;
    int scale = 4;
    int timeoutMs = 5000;
    bool window = false; // the window, also when a code is given (with --grab)
    QString grab;        // window: save a picture of the window once the answer shows, then quit
    bool connectAtStart = false;

    // Script mode: a code, a picture file or text output asked for, and no window.
    bool scriptMode() const { return !window && (!codes.isEmpty() || !png.isEmpty() || ascii); }
};

// The most codes of one run (a file of codes too): a shelf's worth, and a bound on the run.
inline constexpr int MaxCodes = 10000;

// Parses arguments (the program name first). Contract: gives the options, or an error text
// for an unknown option, a bad number, a scale or time limit out of range, a file of codes
// that cannot be read or holds more than MaxCodes; --help and --version print and exit like
// every QCommandLineParser program.
std::optional<Options> ParseOptions(const QStringList& arguments, QString& error);
