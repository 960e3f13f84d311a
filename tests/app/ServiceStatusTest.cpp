/*
 * Checks the texts a service gives about itself: how many lines its product table has, the
 * sentence saying whether it listens and what it searches, and the lines it writes to its log.
 * Most tests build their input in place, with a temporary folder where a real file or descriptor
 * is needed, and compare the whole result, so wording, spaces and line ends count. The last test
 * reads a sample settings folder from disk instead, so it depends on that sample and on the
 * program's defaults together.
 */
#include "app/ServiceStatus.h"
#include "app/LogLine.h"
#include "settings/SettingsFile.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lines the status names are the lines the table search sees: CR ends a line, an LF
// after it belongs to it, a bare LF stays inside a line, byte 26 ends the file.
TEST(ServiceStatus, CountsTheTablesLinesAsItsSearchDoes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t lines;
    };
    // Without a CR the text is one line: "1\n2\n3\n" counts 1, where "1\r2\r3\r" counts 3. The
    // end-of-file case is written as two adjacent literals because a hex escape takes as many hex
    // digits as follow it, so "\x1a3" would not be byte 26 and then a 3.
    for (const Case& c : {
             Case{"empty", "", 0},
             Case{"CR LF", "1;A;1;\r\n2;B;2;\r\n", 2},
             Case{"last line without end", "1;A;1;\r\n2;B;2;", 2},
             Case{"bare CR", "1\r2\r3\r", 3},
             Case{"bare LF inside a line", "1\n2\r\n", 1},
             Case{"only LF", "1\n2\n3\n", 1},
             Case{"end-of-file byte",
                  std::string("1\r\n2\r\n\x1a"
                              "3\r\n4\r\n"),
                  2},
             Case{"blank lines count", "\r\n\r\n", 2},
         }) {
        TempFolder folder;
        folder.write("t.txt", c.bytes);
        EXPECT_EQ(servicestatus::CountTableLines(folder.file("t.txt")), c.lines) << c.name;
    }
    // A table that cannot be counted gives -1, which keeps it apart from the empty table's 0.
    TempFolder folder;
    EXPECT_EQ(servicestatus::CountTableLines(folder.file("missing")), -1);
    EXPECT_EQ(servicestatus::CountTableLines(folder.path()), -1) << "a folder";
    // The call has to come back with -1 here rather than wait for data.
    EXPECT_EQ(servicestatus::CountTableLines("/proc/kmsg"), -1) << "a file that blocks";
}

TEST(ServiceStatus, NamesTheSearchSystemAndTheAccentedPathOnce) {
    TempFolder folder;
    folder.write("espa\xc3\xa7o.txt", "1;A;1;\r\n");
    Settings settings;
    // The name on disk is UTF-8 (c3 a7) and the setting holds the single byte e7, so the count of
    // 1 in the expected text shows that the path was converted before the file was opened, not
    // just for display. It also pins the singular "line".
    settings.Tabela = folder.path() + "espa\xe7o.txt"; // Windows-1252, as in the file
    EXPECT_EQ(servicestatus::Listening(1001, settings).toStdString(),
              "Listening on port 1001, 32 terminals, table " + folder.path() +
                  "espa\xc3\xa7o.txt (1 line)");
    // Tabela is still set, yet the text must no longer name it: the search system decides what is
    // described.
    settings.Sistema_Pesquisa = 1;
    EXPECT_EQ(servicestatus::Listening(1001, settings).toStdString(),
              "Listening on port 1001, 32 terminals, external search on port 5050");
    settings.Sistema_Pesquisa = 3;
    settings.BancoDriver = "QPSQL";
    EXPECT_EQ(servicestatus::Listening(7, settings).toStdString(),
              "Listening on port 7, 32 terminals, database search (QPSQL)");

    // Default settings name no table. The folder is passed with its final slash and joined
    // directly to the file name, and the 42 comes back as the process to signal.
    Settings none;
    EXPECT_EQ(servicestatus::NotListening(none, "/var/lib/plinvard/", false, 42).toStdString(),
              "NOT listening: no product table set: set Tabela in "
              "/var/lib/plinvard/Configuracao.ini, then kill -HUP 42");
}

TEST(LogLine, PrefixesThePriorityForTheJournalAndStampsOtherwise) {
    using logline::Priority;
    // For the journal the stamp "x" is dropped and the line feed inside the text becomes a space,
    // since a second line would be taken as a second entry without its priority.
    EXPECT_EQ(logline::Format(Priority::Error, QStringLiteral("a\nb"), true, QStringLiteral("x")),
              "<3>a b\n")
        << "one journal entry per line, no stamp";
    EXPECT_EQ(logline::Format(Priority::Info, QStringLiteral("ol\u00e1"), false,
                              QStringLiteral("2026-01-01 00:00:00")),
              "2026-01-01 00:00:00 ol\xc3\xa1\n");
    // With an empty stamp the separating space goes too, and a warning gets no mark outside the
    // journal.
    EXPECT_EQ(logline::Format(Priority::Warning, QStringLiteral("x"), false, QString()), "x\n");

    struct Case {
        const char* line;
        Priority priority;
    };
    // The priority is worked out from the event's text alone. The two "Terminais:" lines share
    // their start and differ in priority, so the prefix is not enough to decide.
    for (const Case& c : {
             Case{"00 - 127.0.0.1", Priority::Info},
             Case{"31 - 10.1.2.3", Priority::Info},
             Case{"Disconnected: 10.1.2.3", Priority::Info},
             Case{"Socket error: 10.1.2.3", Priority::Warning},
             Case{"Configure o Sistema!", Priority::Warning},
             Case{"Tabela de produtos: /x/t.txt: Permission denied", Priority::Warning},
             Case{"Terminais: out of file descriptors; new connections are closed until some "
                  "are free",
                  Priority::Warning},
             Case{"Terminais: file descriptors free again; accepting connections",
                  Priority::Notice},
         }) {
        EXPECT_EQ(logline::OfEvent(QString::fromUtf8(c.line)), c.priority) << c.line;
    }
}

TEST(LogLine, KnowsTheJournalsStreamByDeviceAndInode) {
    TempFolder folder;
    folder.write("f", "");
    const int fd = ::open(folder.file("f").c_str(), O_RDONLY);
    struct stat info {};
    // This also catches a failed open, since fstat refuses descriptor -1; without it the
    // comparisons below would use a zeroed stat.
    ASSERT_EQ(::fstat(fd, &info), 0);
    // The device and inode in decimal with a colon between, the form systemd gives in
    // JOURNAL_STREAM.
    const std::string mine = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    EXPECT_TRUE(logline::IsJournal(fd, mine.c_str()));
    EXPECT_FALSE(logline::IsJournal(fd, nullptr));
    // The right device with another inode is no match, and neither is the right pair with text
    // after it: both numbers must agree and the value must end there.
    EXPECT_FALSE(logline::IsJournal(fd, (std::to_string(info.st_dev) + ":1").c_str()));
    EXPECT_FALSE(logline::IsJournal(fd, (mine + "x").c_str()));
    EXPECT_FALSE(logline::IsJournal(fd, ""));
    ::close(fd);
}

} // namespace

namespace {

// The commented sample that the package installs is read as its comments say: the
// commented keys take their defaults, the others their values.
TEST(SampleSettings, CommentedSampleReadsAsDocumented) {
    std::string problem;
    // SAMPLE_FOLDER has to come from the build. The values below mix the sample's own with the
    // program's defaults, so changing either one means changing this list as well.
    const Settings s = settings::LoadSettings(SAMPLE_FOLDER, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(s.Linguagem, 9);
    EXPECT_EQ(s.Porta, 1001);
    EXPECT_EQ(s.Sistema_Pesquisa, 0);
    EXPECT_EQ(s.Tabela, "/usr/share/plinvard/produtos.txt");
    EXPECT_EQ(s.PortaPesquisa, 5050);
    EXPECT_EQ(s.Permitidos, "127.0.0.1");
    EXPECT_EQ(s.URL, "");
    EXPECT_EQ(s.TempoLimite, 8);
    EXPECT_EQ(s.Consulta, 6);
    EXPECT_EQ(s.Standby, 4);
    EXPECT_EQ(s.NumCaractereLinha, 13);
    EXPECT_EQ(s.Moeda, "R$");
    EXPECT_EQ(s.BancoDriver, "QSQLITE");
    EXPECT_EQ(s.BancoServidor, "");
    EXPECT_TRUE(s.RegistroAtivo);
    EXPECT_EQ(s.RegistroDias, 90);
}

} // namespace
