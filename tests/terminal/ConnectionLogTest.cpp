#include "terminal/ConnectionLog.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A window mirrors the lines (cleared, lineAdded); a stream prints the events (happened):
// a rebuild is no event, a notice is both.
TEST(ConnectionLog, LinesAndEventsAreToldApart) {
    ConnectionLog log;
    QSignalSpy cleared(&log, &ConnectionLog::cleared);
    QSignalSpy lines(&log, &ConnectionLog::lineAdded);
    QSignalSpy events(&log, &ConnectionLog::happened);

    log.Rebuild({"00 - 10.0.0.1", "01 - 10.0.0.2"});
    log.Happened("Disconnected: 10.0.0.3");
    log.Append("Configura\xe7\xe3o");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"00 - 10.0.0.1", "01 - 10.0.0.2", "Configura\xe7\xe3o"}));
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.at(2).at(0).toString(), QString::fromUtf8("Configuração"));
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(0).at(0).toString(), "Disconnected: 10.0.0.3");

    log.Clear();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(cleared.count(), 2);
}

// Notices added while nothing rebuilds the log keep only the newest MaxLines.
TEST(ConnectionLog, KeepsAtMostMaxLines) {
    ConnectionLog log;
    for (std::size_t i = 0; i < ConnectionLog::MaxLines + 5; ++i) {
        log.Append(std::to_string(i));
    }
    ASSERT_EQ(log.lines().size(), ConnectionLog::MaxLines);
    EXPECT_EQ(log.lines().front(), "5");
    EXPECT_EQ(log.lines().back(), std::to_string(ConnectionLog::MaxLines + 4));
}

} // namespace
