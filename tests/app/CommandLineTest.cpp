/*
 * Runs the built plinvard executable as a child process and checks its exit codes, output streams
 * and files. Tests that need settings build a Program, a copy of the executable in a temporary
 * folder beside its own Configuracao.ini. The tests of plain arguments start the executable where
 * it was built, through RunWithoutDisplay, which removes the display variables and collects the
 * result in an Outcome. Waits on a child are limited to 20 seconds, so that a program that hangs
 * becomes a failure instead of blocking the suite.
 */
#include "support/FreePort.h"
#include "support/SignalProcess.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>
#include <vector>

namespace {

// plinvard reads everything from the folder of its executable: run a copy in a
// temporary program folder.
struct Program {
    // The tests declare their QProcess after the Program, so on an early return the process object
    // is destroyed first, which ends a child still running from this folder.
    TempFolder folder;
    QString exe;

    // The [Console] section is appended directly to ini, so a text that is not empty has to end
    // with a line break; otherwise the section header would join its last line.
    explicit Program(const std::string& ini) {
        const std::string copy = folder.file("plinvard");
        // Throws when the copy fails, which ends the test before anything is started. The file's
        // permissions are copied too, so the copy can be executed.
        std::filesystem::copy_file(PLINVARD_EXE, copy);
        exe = QString::fromStdString(copy);
        // The web console off: never on its fixed port, and no port more taken by a test.
        folder.write("Configuracao.ini", ini + "[Console]\r\nAtivo=0\r\n");
    }
};

TEST(CommandLine, LookupPrintsTheAnswerOfTheTable) {
    Program p("");
    p.folder.write("t.txt", "7891;ARROZ TIPO 1;1990;OFERTA\r\n");
    // The table's path lies in the temporary folder, which exists only once p is built, so these
    // settings cannot be passed to the constructor.
    p.folder.write("Configuracao.ini",
                   "[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + p.folder.file("t.txt") + "\r\n");
    QProcess run;
    run.start(p.exe, {"--lookup", "7891"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
    // The row has four fields and ends in CRLF; the answer closes the fourth field with a
    // semicolon as well and ends in a bare line feed.
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "7891;ARROZ TIPO 1;1990;OFERTA;\n");

    // The same QProcess can be started again because the first run has finished and its output has
    // been read.
    run.start(p.exe, {"--lookup", "1"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "\n") << "not found: the empty answer";
}

// The database search's lookup prints its answer on standard output and, for a failure,
// the reason on standard error; never a warning of Qt's about connections.
TEST(CommandLine, DatabaseLookupNamesTheReasonOfAFailure) {
    Program p("");
    const std::string base = p.folder.file("loja.db");
    struct Case {
        const char* name;
        std::string consulta;
        std::string answer;
        const char* reason; // in standard error; nullptr: standard error stays empty
    };
    // The queries select constants, and :codigo stands for the code looked up, so the WHERE clause
    // alone decides: with 7891, '7891' = '7891' gives the one row and '7891' = '1' gives none. The
    // answer puts the code before the selected columns. In a failure the message takes the second
    // field and the others stay empty.
    const Case cases[] = {
        {"Found", "SELECT 'ARROZ', 990, 'OFERTA' WHERE :codigo = '7891'",
         "7891;ARROZ;990;OFERTA;\n", nullptr},
        {"NotFound", "SELECT 'ARROZ', 990, 'OFERTA' WHERE :codigo = '1'", "\n", nullptr},
        {"SyntaxError", "SELEC nada WHERE :codigo", "7891;Falha no banco de dados;;;\n",
         "plinvard: Banco de dados: "},
    };
    // An empty database file: the queries need no table.
    { std::ofstream(base).flush(); }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only Consulta differs between the cases; the executable's copy and the database file are
        // shared.
        p.folder.write("Configuracao.ini",
                       "[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\nDriver=QSQLITE\r\nBase=" +
                           base + "\r\nConsulta=" + c.consulta + "\r\n");
        QProcess run;
        run.start(p.exe, {"--lookup", "7891"});
        ASSERT_TRUE(run.waitForFinished(20000));
        // A failed query still exits with 0: the failure shows in the answer and on standard
        // error, not in the exit code.
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_EQ(run.readAllStandardOutput().toStdString(), c.answer);
        // Reading empties the process's buffer, so the text is kept for the several checks below.
        const std::string errors = run.readAllStandardError().toStdString();
        if (c.reason == nullptr) {
            EXPECT_EQ(errors, "");
        } else {
            // rfind with position 0 can match only at the very start, so this tests the prefix and
            // leaves the database driver's own wording after it open.
            EXPECT_EQ(errors.rfind(c.reason, 0), 0u) << errors;
            // Qt's warning about a database connection removed while still in use names
            // removeDatabase.
            EXPECT_EQ(errors.find("removeDatabase"), std::string::npos) << errors;
        }
    }
    // The file is missing: the reason names it.
    p.folder.write("Configuracao.ini", "[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\n"
                                       "Driver=QSQLITE\r\nBase=" +
                                           p.folder.file("nenhum.db") + "\r\n");
    QProcess run;
    run.start(p.exe, {"--lookup", "7891"});
    ASSERT_TRUE(run.waitForFinished(20000));
    // The same answer as in the SyntaxError case: standard output does not tell the two failures
    // apart, only standard error does.
    EXPECT_EQ(run.readAllStandardOutput().toStdString(), "7891;Falha no banco de dados;;;\n");
    const std::string errors = run.readAllStandardError().toStdString();
    EXPECT_EQ(errors.rfind("plinvard: Banco de dados: ", 0), 0u) << errors;
    EXPECT_EQ(errors.find("removeDatabase"), std::string::npos) << errors;
}

TEST(CommandLine, HeadlessNamesTheBusyPortWithItsReasonAndFails) {
    QTcpServer occupant;
    // Port 0 lets the system pick a free port. The server holds it on all IPv4 addresses until the
    // test ends, so both runs below find it taken.
    ASSERT_TRUE(occupant.listen(QHostAddress::AnyIPv4, 0));
    const std::string port = std::to_string(occupant.serverPort());
    // The terminals' port, then the external search's.
    for (const std::string& ini :
         {"[Programa]\r\nPorta=" + port + "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n",
          "[Programa]\r\nPorta=" + FreePortText() +
              "\r\n[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=" + port + "\r\n"}) {
        // In the second round the terminals get a free port, so the external search's port is the
        // only one that can fail.
        Program p(ini);
        QProcess run;
        run.start(p.exe, {"--headless"});
        ASSERT_TRUE(run.waitForFinished(20000));
        EXPECT_EQ(run.exitCode(), 75)
            << "a busy port has its own code, not the usage error's 2: " << ini;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "an error, not a crash";
        // Skipping empty parts drops the piece after the final line break, so the last entry is
        // the message itself; other lines may come before it.
        const QStringList lines =
            QString::fromLocal8Bit(run.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << ini;
        const std::string last = lines.last().toStdString();
        const std::string named = "cannot listen on port " + port + ": ";
        const std::size_t at = last.find(named);
        ASSERT_NE(at, std::string::npos) << last;
        // at + named.size() is the index just past the colon and space, so a longer line holds at
        // least one character of reason.
        EXPECT_GT(last.size(), at + named.size()) << "the reason follows: " << last;
    }
}

// A first start with a port setting that is no port: nothing listens (0 would take a
// port of the system's choosing), the log says which setting, and the exit code says why.
TEST(CommandLine, HeadlessRefusesAPortOutsideTheTcpRange) {
    // A usable terminals' port for the SearchPortZero case, so that the search's port is the only
    // wrong setting there.
    const std::string terminals = "[Programa]\r\nPorta=" + FreePortText() + "\r\n";
    // 70000 lies above 65535 and would become the valid port 4464 if it were cut to 16 bits (70000
    // - 65536), so the number has to be checked before any such conversion. Both messages must
    // show it as it was written.
    const struct {
        const char* name;
        std::string ini;
        const char* logged; // in standard output
        const char* failed; // in standard error
    } cases[] = {
        {"TerminalPortTooLarge", "[Programa]\r\nPorta=70000\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n",
         "Porta=70000 is not a port (1 to 65535)", "cannot listen on port 70000"},
        {"TerminalPortZero", "[Programa]\r\nPorta=0\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n",
         "Porta=0 is not a port (1 to 65535)", "cannot listen on port 0"},
        {"SearchPortZero", terminals + "[Sistema_Pesquisa]\r\nTipo=1\r\nPorta=0\r\n",
         "Porta de pesquisa=0 is not a port (1 to 65535)", "cannot listen on port 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program p(c.ini);
        QProcess run;
        run.start(p.exe, {"--headless", "--no-timestamps"});
        // Not an ASSERT, so that one case that keeps running does not hide the results of the
        // others. The second wait lets the killed process end before its QProcess is destroyed.
        if (!run.waitForFinished(20000)) {
            run.kill();
            run.waitForFinished();
            ADD_FAILURE() << "still running: it listens on a port";
            continue;
        }
        // The text on standard error begins like that of a busy port; the code tells them apart,
        // 78 here and 75 there.
        EXPECT_EQ(run.exitCode(), 78) << "a setting that cannot work, not a usage error";
        EXPECT_TRUE(run.readAllStandardOutput().contains(c.logged));
        EXPECT_TRUE(run.readAllStandardError().contains(c.failed));
    }
}

TEST(CommandLine, HeadlessReportsAScreenFolderThatCannotBeWritten) {
    Program p("[Programa]\r\nPorta=" + FreePortText() + "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    // A plain file under the folder's name blocks its creation for every user, even one whom
    // missing write permissions would not stop.
    p.folder.write("Telas", "a file where the screen folder should be");
    QProcess run;
    run.start(p.exe, {"--headless"});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    // The same code as for a --folder that names a file, in the FolderThatIsAFile case below.
    EXPECT_EQ(run.exitCode(), 73);
    EXPECT_TRUE(run.readAllStandardError().contains("cannot start"));
}

TEST(CommandLine, HeadlessStopsCleanlyOnSigtermAndSigint) {
    for (int signal : {SIGTERM, SIGINT}) {
        // Each signal gets a new folder and port, so the second run does not depend on what the
        // first one left behind.
        Program p("[Programa]\r\nPorta=" + FreePortText() + "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
        QProcess run;
        run.start(p.exe, {"--headless"});
        ASSERT_TRUE(run.waitForStarted(20000));
        QByteArray out;
        // The signal must wait for this line: one that came before the program handles it would
        // end the process by default, which QProcess reports as a crash. The output is gathered
        // because the line may arrive in pieces. waitForReadyRead returns false when the process
        // ends or 20 seconds pass without output, so the loop cannot run forever.
        while (!out.contains("Listening for terminals") && run.waitForReadyRead(20000)) {
            out += run.readAllStandardOutput();
        }
        EXPECT_TRUE(out.contains("Listening for terminals")) << out.toStdString();
        SignalProcess(run, signal);
        ASSERT_TRUE(run.waitForFinished(20000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        // Returns only what came after the loop's last read, so the word has to be part of the
        // output still unread by then.
        EXPECT_TRUE(run.readAllStandardOutput().contains("Stopped"));
    }
}

} // namespace

namespace {

// The environment of a machine without any display: nothing may start a window.
QProcessEnvironment NoDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, since a value such as offscreen, set for the test run, would give
    // Qt a platform that needs no display. The rest of the environment is kept.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    return env;
}

// The defaults describe a failure: a run that had to be killed returns -1 and CrashExit, so the
// callers' checks on them fail too.
struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    std::string out;
    std::string err;
};

// Blocks until the program ends. It runs the built executable itself, not a copy, so a case that
// must not touch the build folder has to name another one with --folder.
Outcome RunWithoutDisplay(const QStringList& args, const QProcessEnvironment& env = NoDisplay()) {
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(PLINVARD_EXE), args);
    Outcome outcome;
    if (!run.waitForFinished(20000)) {
        run.kill();
        run.waitForFinished();
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // an Outcome.
        ADD_FAILURE() << "still running: it started something instead of answering";
        return outcome;
    }
    outcome.exitCode = run.exitCode();
    outcome.status = run.exitStatus();
    outcome.out = run.readAllStandardOutput().toStdString();
    outcome.err = run.readAllStandardError().toStdString();
    return outcome;
}

// The texts are looked for as parts of the output, in no particular order, and an empty list asks
// for nothing. An exitCode other than 0 also requires standard output to be empty.
struct ArgsCase {
    const char* name;
    QStringList args;
    int exitCode;
    std::vector<std::string> inStdout;
    std::vector<std::string> inStderr;
};

// GoogleTest finds this overload through the namespace of ArgsCase and prints the name instead of
// the object's bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

// Without a display, a window would hang or abort: each of these answers and exits.
TEST_P(Arguments, AnswerWithoutStartingAnyWindow) {
    const ArgsCase& c = GetParam();
    const Outcome outcome = RunWithoutDisplay(c.args);
    EXPECT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    for (const std::string& text : c.inStdout) {
        EXPECT_NE(outcome.out.find(text), std::string::npos) << text << " not in:\n" << outcome.out;
    }
    for (const std::string& text : c.inStderr) {
        EXPECT_NE(outcome.err.find(text), std::string::npos) << text << " not in:\n" << outcome.err;
    }
    if (c.exitCode != 0) {
        EXPECT_EQ(outcome.out, "") << "errors go to standard error only";
    }
}

// parent_path() drops the closing slash, which the help text prints, so it is added back:
// /a/plinvard gives /a/.
const std::string ExeFolder = std::filesystem::path(PLINVARD_EXE).parent_path().string() + "/";

// The case names become parts of the test names, so they must be unique and hold only letters,
// digits and underscores. In HelpNamesTheChosenFolder the path /tmp/../tmp/plinvard-help-folder
// has to come back without its detour and with a closing slash. In CsvFollowedByAnOption, --days
// must not be taken for the section's name. The folders ending in /sub cannot be created because
// their parent is the executable, a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(
        ArgsCase{"Help",
                 {"--help"},
                 0,
                 {"--headless", "--lookup CODE", "--folder DIR", "--no-timestamps", "--version",
                  "Program folder: ", "In use: " + ExeFolder},
                 {}},
        ArgsCase{"HelpNamesTheChosenFolder",
                 {"--folder", "/tmp/../tmp/plinvard-help-folder", "-h"},
                 0,
                 {"In use: /tmp/plinvard-help-folder/"},
                 {}},
        ArgsCase{"HelpWinsOverAMode", {"--headless", "--help"}, 0, {"Usage: plinvard"}, {}},
        ArgsCase{"Version", {"--version"}, 0, {"plinvard " PLINVARD_VERSION "\n"}, {}},
        ArgsCase{"UnknownOption",
                 {"--bogus"},
                 2,
                 {},
                 {"plinvard: unknown option --bogus\n", "Usage: plinvard", "--headless"}},
        ArgsCase{"UnknownOptionWithValue", {"--bogus=1"}, 2, {}, {"unknown option --bogus\n"}},
        ArgsCase{"StrayArgument", {"7891"}, 2, {}, {"unexpected argument 7891", "Usage:"}},
        ArgsCase{"LookupWithoutCode", {"--lookup"}, 2, {}, {"--lookup needs a value", "Usage:"}},
        ArgsCase{"FolderWithoutFolder", {"--headless", "--folder"}, 2, {}, {"--folder needs"}},
        ArgsCase{"EmptyFolder", {"--folder="}, 2, {}, {"--folder needs a folder"}},
        ArgsCase{"FlagWithValue", {"--headless=yes"}, 2, {}, {"--headless takes no value"}},
        ArgsCase{"TwoModes", {"--headless", "--lookup", "1"}, 2, {}, {"exclude each other"}},
        ArgsCase{"ShopWithoutReport", {"--loja", "Centro"}, 2, {}, {"--loja goes with --report"}},
        ArgsCase{"EmptyShop", {"--report", "--loja="}, 2, {}, {"--loja needs a shop's name"}},
        ArgsCase{"ShopWithTheLocalLogOnly",
                 {"--folder", "/tmp/plinvard-loja-folder", "--report", "--loja", "all"},
                 1,
                 {},
                 {"[Registro] Driver is QSQLITE in /tmp/plinvard-loja-folder/Configuracao.ini"}},
        // --csv prints one table; which one is the technician's to say.
        ArgsCase{"CsvWithoutSection",
                 {"--report", "--csv"},
                 2,
                 {},
                 {"plinvard: option --csv needs a section, one of: not-found, most-asked, "
                  "terminals, times\n"}},
        ArgsCase{"CsvFollowedByAnOption",
                 {"--report", "--csv", "--days", "7"},
                 2,
                 {},
                 {"option --csv needs a section, one of: not-found, most-asked, terminals, "
                  "times\n"}},
        ArgsCase{"CsvWithAnEmptySection",
                 {"--report", "--csv="},
                 2,
                 {},
                 {"option --csv needs a section, one of: not-found, most-asked, terminals, "
                  "times\n"}},
        ArgsCase{"CsvUnknownSection",
                 {"--report", "--csv", "all"},
                 2,
                 {},
                 {"unknown section --csv all, one of: not-found, most-asked, terminals, times\n"}},
        ArgsCase{"CsvTwoSections",
                 {"--report", "--csv", "times", "--csv=terminals"},
                 2,
                 {},
                 {"option --csv takes one section"}},
        ArgsCase{"CsvWithoutReport", {"--csv", "times"}, 2, {}, {"--csv goes with --report"}},
        ArgsCase{"DaysWithoutReport", {"--days", "7"}, 2, {}, {"--days goes with --report"}},
        ArgsCase{"HelpNamesTheCsvSections",
                 {"--help"},
                 0,
                 {"--csv SECTION", "SECTION one of: not-found, most-asked, terminals, times\n"},
                 {}},
        ArgsCase{"FolderThatIsAFile",
                 {"--folder", PLINVARD_EXE, "--headless"},
                 73,
                 {},
                 {"cannot use the folder"}},
        ArgsCase{"NoDisplay", {}, 69, {}, {"no display found", "plinvard --headless"}},
        // --help and --version look at the folder and create nothing in it.
        ArgsCase{"HelpWithAFolderThatCannotBeCreated",
                 {"--help", "--folder", PLINVARD_EXE "/sub"},
                 0,
                 {"Program folder:", PLINVARD_EXE "/sub/"},
                 {}},
        ArgsCase{"HelpListsTheExitCodes",
                 {"--help"},
                 0,
                 {"Exit codes:", "  2   usage error", "  75  the port is taken"},
                 {}},
        ArgsCase{"VersionWithAFolderThatCannotBeCreated",
                 {"--version", "--folder", PLINVARD_EXE "/sub"},
                 0,
                 {"plinvard " PLINVARD_VERSION "\n"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// env holds only the variables added to the environment that NoDisplay() returns.
struct PlatformCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplayFound : public ::testing::TestWithParam<PlatformCase> {};

// Platforms chosen by QT_QPA_PLATFORM whose display servers are missing abort in Qt just
// as no setting at all does.
TEST_P(NoDisplayFound, SaysSoAndExitsWithoutACrash) {
    // Starting from NoDisplay() keeps the display settings of the machine running the tests out of
    // the result. An empty value still sets the variable, which makes EmptyDisplay a different
    // case from no DISPLAY at all.
    QProcessEnvironment env = NoDisplay();
    for (const auto& [name, value] : GetParam().env) {
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    // No arguments: the start that opens the window and therefore needs a display.
    const Outcome outcome = RunWithoutDisplay({}, env);
    EXPECT_EQ(outcome.status, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, 69);
    EXPECT_NE(outcome.err.find("no display found"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("plinvard --headless"), std::string::npos) << outcome.err;
}

// WaylandWithoutSocket sets DISPLAY as well, which must not count when the platform asked for is
// wayland. Qt tries the entries of a list such as wayland;xcb in turn, so the program may give up
// only when none of them can work.
INSTANTIATE_TEST_SUITE_P(
    Platforms, NoDisplayFound,
    ::testing::Values(PlatformCase{"EmptyDisplay", {{"DISPLAY", ""}}},
                      PlatformCase{"XcbWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}},
                      PlatformCase{"WaylandWithoutSocket",
                                   {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}},
                      PlatformCase{"EveryPlatformOfAList", {{"QT_QPA_PLATFORM", "wayland;xcb"}}},
                      // Set, but no server answers there: Qt's own abort is replaced.
                      PlatformCase{"DisplayWithoutServer", {{"DISPLAY", ":987"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// --version and --help start nothing: the folder they are given is not created.
TEST(CommandLine, VersionAndHelpCreateNoFolder) {
    TempFolder parent;
    for (const char* mode : {"--version", "--help"}) {
        // The parent exists and the folder could be created, unlike the /sub folders of the
        // Arguments cases, so its absence afterwards shows that creating it was not even tried.
        // Both modes use the same path, which the first must leave free for the second.
        const std::string folder = parent.file("never");
        const Outcome outcome =
            RunWithoutDisplay({mode, "--folder", QString::fromStdString(folder)});
        EXPECT_EQ(outcome.exitCode, 0) << mode;
        EXPECT_FALSE(std::filesystem::exists(folder)) << mode;
    }
}

} // namespace
