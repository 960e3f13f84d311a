#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The program's exit codes, the same as plinvard's where the meaning is the same.
namespace exitcode {
inline constexpr int Success = 0;
inline constexpr int Failure = 1;     // no answer: no connection, link lost, no answer in time
inline constexpr int Usage = 2;       // an unknown option, a missing or bad value
inline constexpr int NoDisplay = 69;  // the window was asked for and no display can be reached
inline constexpr int CantCreate = 73; // the picture file cannot be written
} // namespace exitcode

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
    bool help = false;    // --help: print helpText and exit
    bool version = false; // --version: print the version and exit
    QString helpText;

    // Script mode: a code, a picture file or text output asked for, and no window.
    bool scriptMode() const { return !window && (!codes.isEmpty() || !png.isEmpty() || ascii); }
};

// The most codes of one run (a file of codes too): a shelf's worth, and a bound on the run.
inline constexpr int MaxCodes = 10000;

// Parses arguments (the program name first). Contract: gives the options, or an error text
// Parses arguments (the program name first). Contract: gives the options, or an error text
// for an unknown option, a bad number, a scale or time limit out of range, a file of codes
// that cannot be read or holds more than MaxCodes. --help and --version are flags of the
// result (help and version win over everything else); nothing is printed here and the
// process is never ended here.
std::optional<Options> ParseOptions(const QStringList& arguments, QString& error);
