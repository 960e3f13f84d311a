/*
 * Runs the built executable as a child process and judges it from outside, by exit code, standard
 * output, standard error and what it leaves on disk. The first two tests go through one helper
 * that takes the display variables out of the environment, so an answer there shows that no window
 * was needed. The last test drives its own process on the offscreen platform, because that program
 * keeps running and has to be killed once its first line is read.
 */
#include "support/TempFolder.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

// brevindo as a program: the command line it shares with plinvard and plinvard-terminal
// (--help, --version, usage errors, no display) and its folder.
namespace {

// The defaults describe a run that did not end by itself, so the outcome returned after a timeout
// cannot pass for exit code 0, 2 or 69.
struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

Outcome Brevindo(const QStringList& arguments, bool display = false) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child starts from the test's own environment. A desktop session or an offscreen setting
    // left in it would let the program open a window, and the no-display cases would prove
    // nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    if (display) {
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987")); // no server there
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BREVINDO_EXE), arguments);
    Outcome outcome;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "still running: it opened a window instead of answering";
        return outcome;
    }
    return {process.exitCode(), process.exitStatus(), process.readAllStandardOutput(),
            process.readAllStandardError()};
}

TEST(BrevindoProgram, HelpVersionAndUsageErrorsNeedNoDisplay) {
    TempFolder parent;
    // The path is only named here, not created, so the exists() check below can tell whether
    // --help touched the disk.
    const std::string folder = parent.file("mine");
    const Outcome help = Brevindo({"--help", "--folder", QString::fromStdString(folder)});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"--folder", "--version", "Exit codes:", "  69  no display"}) {
        EXPECT_TRUE(help.out.contains(text)) << text << " not in " << help.out.toStdString();
    }
    EXPECT_TRUE(help.out.contains(QByteArray::fromStdString("In use: " + folder + "/")))
        << help.out.toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder)) << "--help creates nothing";

    const Outcome version = Brevindo({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "brevindo " PLINVARD_VERSION "\n");

    // An unknown option, an option without its value, an option with an empty value and a stray
    // argument must all end with 2.
    for (const QStringList& wrong : {QStringList{"--bogus"}, QStringList{"--folder"},
                                     QStringList{"--folder="}, QStringList{"stray"}}) {
        const Outcome outcome = Brevindo(wrong);
        EXPECT_EQ(outcome.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.startsWith("brevindo: ")) << outcome.err.toStdString();
    }
}

TEST(BrevindoProgram, NoDisplaySaysSoInsteadOfAborting) {
    // First no display is named at all, then one is named that cannot be reached. Both must exit
    // normally with 69.
    for (bool display : {false, true}) {
        TempFolder folder;
        const Outcome outcome =
            Brevindo({"--folder", QString::fromStdString(folder.path())}, display);
        EXPECT_EQ(outcome.status, QProcess::NormalExit);
        EXPECT_EQ(outcome.exitCode, 69) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.startsWith("brevindo: no display found"))
            << outcome.err.toStdString();
    }
}

// With a display (offscreen), the window starts in the chosen folder and says which.
TEST(BrevindoProgram, FolderOptionIsTheFolderInUse) {
    TempFolder parent;
    // Neither "a" nor "b" exists yet, so the program has to create the parent as well.
    const std::string folder = parent.file("a/b");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BREVINDO_EXE), {"--folder", QString::fromStdString(folder)});
    ASSERT_TRUE(process.waitForStarted(20000));
    QByteArray out;
    // The line may arrive in pieces, so they are joined until a newline is seen or nothing more
    // comes within 20 seconds.
    while (!out.contains('\n') && process.waitForReadyRead(20000)) {
        out += process.readAllStandardOutput();
    }
    process.kill();
    process.waitForFinished();
    // Without a newline indexOf() gives -1 and left(0) is empty, so a partial line fails the
    // comparison.
    EXPECT_EQ(out.left(out.indexOf('\n') + 1),
              QByteArray::fromStdString("brevindo: program folder " + folder + "/\n"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

} // namespace
