/*
 * Runs the built program with --report over a temporary folder and checks what it prints, as CSV
 * sections and as a plain report. The fixture first writes a small fixed query log, then a test
 * may write the settings or a language file, and only then starts the program, which sees nothing
 * but that folder. The expected bodies are worked out by hand from the fixture's rows, so a change
 * to a row must be carried into them. Parameterized suites repeat the same checks for each
 * language code, and the last test covers a folder without a log.
 */
#include "querylog/QueryLog.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The exit code stays -1 when the run is given up, so a test that expects 0 or 1 fails on it as
// well.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// plinvard --report over folder, with local time UTC.
Outcome Report(const std::string& folder, const QStringList& args) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The fixture formats its expected times in UTC; without this the report's times would differ
    // by the machine's own offset.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(PLINVARD_EXE),
              QStringList{"--folder", QString::fromStdString(folder), "--report"} + args);
    Outcome result;
    if (!run.waitForFinished(20000)) {
        // The second wait lets the killed process end before its QProcess is destroyed on return.
        run.kill();
        run.waitForFinished();
        ADD_FAILURE() << "still running";
        return result;
    }
    result.exitCode = run.exitCode();
    result.out = run.readAllStandardOutput().toStdString();
    result.err = run.readAllStandardError().toStdString();
    return result;
}

// A program folder whose query log holds the rows of a few minutes ago, written through
// QueryLog as the service writes them, and whose settings choose the language.
class ReportFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Minutes to milliseconds: ago(10) is now minus 600000.
        const auto ago = [now](int minutes) { return now - minutes * 60000; };
        using querylog::Record;
        // The fifth value picks the row of the times table and the last is the time in it: system
        // 0 has 4 and 8, giving "2,4,8". System 1 counts only the 50, since the Offline row is
        // left out there, though it still counts for its terminal and as a question for 42. The
        // Failed row does count in the times, hence "2,12,2000" for system 2.
        const Record rows[] = {
            {ago(10), 0, "10.0.0.2", "7891", 0, querylog::Found, 4},
            {ago(9), 0, "10.0.0.2", "7891", 0, querylog::Found, 8},
            {ago(8), 1, "10.0.0.3", "555", 3, querylog::NotFound, 20},
            {ago(7), 1, "10.0.0.3", "555", 3, querylog::NotFound, 30},
            {ago(6), 1, "10.0.0.3", "7;\"8\",9", 1, querylog::NotFound, 50},
            {ago(5), 2, "10.0.0.4", "42", 1, querylog::Offline, 9}, // no search, no time
            {ago(4), 2, "10.0.0.4", "=2", 2, querylog::Failed, 2000},
            {ago(3), 2, "10.0.0.4", "P\xc3O", 2, querylog::Found, 12}, // Windows-1252 "PÃO"
        };
        {
            // The block ends the log object's life before a test starts the program on the same
            // file.
            querylog::QueryLog log;
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no report runs over
            // a missing log.
            ASSERT_TRUE(log.Open(folder.file(querylog::FileName), 0, {}));
            for (const Record& r : rows) {
                log.Add(r);
            }
        }
        const auto utc = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .toStdString();
        };
        // 555 was asked eight and seven minutes ago, and the report shows the later of the two.
        last555 = utc(ago(7));
        lastQuoted = utc(ago(6));
    }

    // Call it before Report, as the program is a new process that takes the language from this
    // file.
    void language(int code) {
        folder.write("Configuracao.ini",
                     "[Programa]\r\nLinguagem=" + std::to_string(code) + "\r\n");
    }

    TempFolder folder;
    std::string last555;
    std::string lastQuoted;
};

struct CsvCase {
    // Becomes part of the test's name, so it must be unique in its suite and hold only letters and
    // digits.
    const char* name;
    int language;
    const char* section;
    std::string header;
    std::string body; // for not-found, "{555}" and "{quoted}" stand for the last times
};

// GoogleTest finds this by argument type and prints the name instead of the object's bytes.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

// More questions come first, even though the quoted code was asked later. A code with a separator
// or quotes is quoted, with its inner quotes doubled.
const std::string NotFoundBody = "555,2,{555}\r\n\"7;\"\"8\"\",9\",1,{quoted}\r\n";
// Equal counts follow the codes' byte order: 555 before 7891, then 42, 7, = and P. The code "=2"
// gets an apostrophe in front, which keeps a spreadsheet from reading it as a formula.
const std::string MostAskedBody =
    "555,2\r\n7891,2\r\n42,1\r\n\"7;\"\"8\"\",9\",1\r\n'=2,1\r\nPÃO,1\r\n";
const std::string TerminalsBody = "10.0.0.2,2\r\n10.0.0.3,3\r\n10.0.0.4,3\r\n";

// HTML is written in here because it reads the same in all three languages.
std::string TimesBody(const char* table, const char* relay, const char* database) {
    return std::string(table) + ",2,4,8\r\n" + relay + ",1,50,50\r\nHTML,2,12,2000\r\n" + database +
           ",2,20,30\r\n";
}

class CsvSection : public ReportFolder, public ::testing::WithParamInterface<CsvCase> {};

// One section is one table: its header line in the chosen language, then its rows, no
// title and no comment line, so a spreadsheet opens it whole; UTF-8 whatever the table's
// Windows-1252 bytes were.
TEST_P(CsvSection, IsOneTableInTheChosenLanguage) {
    const CsvCase& c = GetParam();
    language(c.language);
    const Outcome run = Report(folder.path(), {"--csv", c.section});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string body = c.body;
    for (const auto& [mark, time] :
         {std::pair<std::string, std::string>{"{555}", last555}, {"{quoted}", lastQuoted}}) {
        // Replaces one occurrence, which is enough as each mark stands at most once in a body;
        // bodies without marks pass unchanged.
        if (const auto at = body.find(mark); at != std::string::npos) {
            body.replace(at, mark.size(), time);
        }
    }
    EXPECT_EQ(run.out, c.header + "\r\n" + body);
}

// Codes 9, 10 and 11 each meet all four sections; 12 shows that another code falls back to the
// Portuguese names.
INSTANTIATE_TEST_SUITE_P(
    Languages, CsvSection,
    ::testing::Values(
        CsvCase{"PortugueseNotFound", 9, "not-found", "código,vezes,última", NotFoundBody},
        CsvCase{"PortugueseMostAsked", 9, "most-asked", "código,vezes", MostAskedBody},
        CsvCase{"PortugueseTerminals", 9, "terminals", "terminal,respostas", TerminalsBody},
        CsvCase{"PortugueseTimes", 9, "times", "sistema,respostas,p50_ms,p99_ms",
                TimesBody("Texto", "Rede", "Banco de dados")},
        CsvCase{"EnglishNotFound", 10, "not-found", "code,times,last", NotFoundBody},
        CsvCase{"EnglishMostAsked", 10, "most-asked", "code,times", MostAskedBody},
        CsvCase{"EnglishTerminals", 10, "terminals", "terminal,answers", TerminalsBody},
        CsvCase{"EnglishTimes", 10, "times", "system,answers,p50_ms,p99_ms",
                TimesBody("Text", "Network", "Database")},
        CsvCase{"SpanishNotFound", 11, "not-found", "código,veces,última", NotFoundBody},
        CsvCase{"SpanishMostAsked", 11, "most-asked", "código,veces", MostAskedBody},
        CsvCase{"SpanishTerminals", 11, "terminals", "terminal,respuestas", TerminalsBody},
        CsvCase{"SpanishTimes", 11, "times", "sistema,respuestas,p50_ms,p99_ms",
                TimesBody("Texto", "Red", "Base de datos")},
        CsvCase{"OtherCodeIsPortuguese", 12, "times", "sistema,respostas,p50_ms,p99_ms",
                TimesBody("Texto", "Rede", "Banco de dados")}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlainCase {
    const char* name;
    int language;
    // Columns are padded by characters, not bytes: "PÃO" takes six spaces to reach column nine,
    // two past the seven-character quoted code.
    std::vector<std::string> lines; // whole lines of the report, in this order
};

void PrintTo(const PlainCase& c, std::ostream* os) {
    *os << c.name;
}

class PlainReport : public ReportFolder, public ::testing::WithParamInterface<PlainCase> {};

// The columns name the sections, their columns and the search systems in the chosen
// language, with their accents in the terminal's character set (UTF-8).
TEST_P(PlainReport, SpeaksTheChosenLanguage) {
    const PlainCase& c = GetParam();
    language(c.language);
    const Outcome run = Report(folder.path(), {});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string out = "\n" + run.out; // every line between two line ends
    std::size_t from = 0;
    for (const std::string& line : c.lines) {
        const std::size_t at = out.find("\n" + line + "\n", from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
        // Steps over the leading line end only, so the one that closes this line can open the
        // next. In "\nA\nB\n", A is found at 0 and B at 2; skipping the whole match would miss B.
        from = at + 1;
    }
    // No logged code or system name holds '#', so one here would be a mark added by the report.
    EXPECT_EQ(run.out.find('#'), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PlainReport,
    ::testing::Values(
        PlainCase{"Portuguese",
                  9,
                  {"Códigos não encontrados", "código   vezes  última", "Códigos mais consultados",
                   "PÃO      1", "Respostas por terminal", "terminal  respostas",
                   "Tempo de resposta por sistema", "sistema         respostas  p50_ms  p99_ms",
                   "Texto           2          4       8", "Rede            1          50      50",
                   "Banco de dados  2          20      30"}},
        PlainCase{"English",
                  10,
                  {"Codes not found", "code     times  last", "Most asked codes", "PÃO      1",
                   "Answers per terminal", "terminal  answers", "Answer time per search system",
                   "system    answers  p50_ms  p99_ms", "Text      2        4       8",
                   "Network   1        50      50", "Database  2        20      30"}},
        PlainCase{"Spanish",
                  11,
                  {"Códigos no encontrados", "código   veces  última", "Códigos más consultados",
                   "PÃO      1", "Respuestas por terminal", "terminal  respuestas",
                   "Tiempo de respuesta por sistema", "sistema        respuestas  p50_ms  p99_ms",
                   "Texto          2           4       8", "Red            1           50      50",
                   "Base de datos  2           20      30"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The names of the systems are the configuration window's: the folder's language file
// where it names them (Windows-1252), the built-in text of its language where it does not.
TEST_F(ReportFolder, SystemNamesComeFromTheLanguageFile) {
    language(10);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("Language"))));
    // Names go by position between semicolons: the empty second one leaves system 1 with the
    // built-in "Network", while the fourth replaces "Database" with "SQL".
    folder.write("Language/English.ini",
                 "[fmConfiguracao.Text]\r\ncbSistemaPSQ=Cat\xe1logo;;Web;SQL;\r\n");
    const Outcome run = Report(folder.path(), {"--csv", "times"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "system,answers,p50_ms,p99_ms\r\nCatálogo,2,4,8\r\nNetwork,1,50,50\r\n"
                       "Web,2,12,2000\r\nSQL,2,20,30\r\n");
}

// Uses a bare folder instead of the fixture, whose SetUp would create the log.
TEST(Report, WithoutALogFailsAndSaysWhere) {
    TempFolder folder;
    const Outcome run = Report(folder.path(), {"--csv", "times"});
    EXPECT_EQ(run.exitCode, 1);
    // The complaint goes to standard error alone, so redirected CSV output stays empty.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "plinvard: no query log " + folder.file("Consultas.db") + "\n");
}

} // namespace
