#include "DisplayGuard.h"
#include "TForm1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The exit codes, the same as plinvard's where the meaning is the same.
constexpr int ExitUsage = 2;
constexpr int ExitNoDisplay = 69;
constexpr int ExitFolder = 73;

// The folder of brevindo's files (Produtos.txt): the executable's folder where this user
// can write it and it is not one of the system's program folders (/usr and below, /bin,
// /sbin), so that a copied folder keeps working; otherwise the user's data folder.
QString DefaultFolder() {
    const QString exe = QCoreApplication::applicationDirPath();
    const bool system = exe == QLatin1String("/bin") || exe == QLatin1String("/sbin") ||
                        exe.startsWith(QLatin1String("/usr/")) ||
                        exe.startsWith(QLatin1String("/bin/")) ||
                        exe.startsWith(QLatin1String("/sbin/"));
    if (!system && ::access(QFile::encodeName(exe).constData(), W_OK | X_OK) == 0) {
        return exe + QLatin1Char('/');
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/brevindo/");
}

// A folder without a product file gets the sample that the package installs beside the
// programs (PREFIX/share/brevindo/Produtos.txt), so that a first start answers at once.
void CopySample(const QString& folder) {
    const QString target = folder + QStringLiteral("Produtos.txt");
    const QString sample =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/brevindo/Produtos.txt");
    if (!QFileInfo::exists(target) && QFileInfo(sample).isFile()) {
        QFile::copy(sample, target);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::optional<QString> folder;
    {
        // The options are read before any window system is touched: --help and --version
        // need no display.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("brevindo"));
        QCoreApplication::setApplicationVersion(QStringLiteral(PLINVARD_VERSION));
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("The external search program of plinvard: connects to its search "
                           "port and answers each code from Produtos.txt of its folder."));
        const QCommandLineOption help = parser.addHelpOption();
        const QCommandLineOption version = parser.addVersionOption();
        const QCommandLineOption folderOption(
            {QStringLiteral("folder")},
            QStringLiteral("Keep Produtos.txt in this folder (created if missing) instead of "
                           "the program folder."),
            QStringLiteral("dir"));
        parser.addOption(folderOption);
        if (!parser.parse(QCoreApplication::arguments())) {
            std::fprintf(stderr, "brevindo: %s\nTry: brevindo --help\n",
                         qPrintable(parser.errorText()));
            return ExitUsage;
        }
        if (!parser.positionalArguments().isEmpty()) {
            std::fprintf(stderr, "brevindo: unexpected argument %s\nTry: brevindo --help\n",
                         qPrintable(parser.positionalArguments().first()));
            return ExitUsage;
        }
        if (parser.isSet(folderOption) && parser.value(folderOption).isEmpty()) {
            std::fputs("brevindo: option --folder needs a folder\n", stderr);
            return ExitUsage;
        }
        const QString chosen =
            parser.isSet(folderOption)
                ? QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(folderOption))) +
                      QLatin1Char('/')
                : DefaultFolder();
        if (parser.isSet(help)) {
            std::printf("%s\nProgram folder: the executable's folder where it can be written "
                        "(not under /usr),\nelse the user's data folder. In use: %s\n\n"
                        "Exit codes:\n"
                        "  0   closed by the user\n"
                        "  2   usage error: unknown option, missing or bad value\n"
                        "  69  no display for the window\n"
                        "  73  the program folder cannot be created\n",
                        qPrintable(parser.helpText()), qPrintable(chosen));
            return 0;
        }
        if (parser.isSet(version)) {
            std::printf("brevindo %s\n", PLINVARD_VERSION);
            return 0;
        }
        if (!QDir().mkpath(chosen) || !QFileInfo(chosen).isDir()) {
            std::fprintf(stderr, "brevindo: cannot use the folder %s\n", qPrintable(chosen));
            return ExitFolder;
        }
        folder = chosen;
    }
    std::optional<DisplayGuard> guard(
        std::in_place,
        "brevindo: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set, or its "
        "server does not answer), so the window cannot open.\n"
        "brevindo has no mode without a window; run it on the desktop.\n",
        ExitNoDisplay);
    QApplication app(argc, argv);
    guard.reset();
    std::printf("brevindo: program folder %s\n", qPrintable(*folder));
    std::fflush(stdout);
    CopySample(*folder);
    TForm1 form(*folder);
    form.show();
    return app.exec();
}
