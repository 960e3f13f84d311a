#include "search/ThrStringGrid.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::shared_ptr<const search::TableLines> Table(int lines, bool finalSemicolon) {
    std::string bytes;
    for (int n = 0; n < lines; ++n) {
        bytes += std::to_string(n) + ";P" + std::to_string(n) + ";9" + (finalSemicolon ? ";" : "");
        bytes += "\r\n";
    }
    return std::make_shared<const search::TableLines>(std::move(bytes));
}

// Records what the worker hands over, and on which thread it runs.
class Recorder : public search::ThrStringGrid::Target {
public:
    void SetGridSize(std::size_t columns, std::size_t rows) override {
        check();
        sizes.push_back({columns, rows});
    }
    void FillLines(std::size_t first, std::size_t count, std::string_view suffix) override {
        check();
        EXPECT_EQ(first, filled) << "lines are handed over in order, none twice";
        filled += count;
        suffixes.emplace_back(suffix);
        ++handOvers;
        if (stopAt != 0 && filled >= stopAt) {
            worker->Stop();
        }
    }
    void SetCurrentRow(std::size_t row) override {
        check();
        currentRows.push_back(row);
    }
    void LoadEnded() override {
        check();
        ++ended;
    }

    std::vector<std::pair<std::size_t, std::size_t>> sizes;
    std::size_t filled = 0;
    std::size_t handOvers = 0;
    std::vector<std::string> suffixes;
    std::vector<std::size_t> currentRows;
    int ended = 0;
    std::size_t stopAt = 0;
    search::ThrStringGrid* worker = nullptr;
    bool offThread = false;

private:
    void check() {
        offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
    }
};

// Runs the event loop until the worker's thread has ended. (QTest::qWaitFor sleeps between
// its rounds, which would pace a load at one hand-over per sleep.)
bool WaitFinished(const search::ThrStringGrid& worker) {
    QEventLoop loop;
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!worker.isFinished()) {
        loop.exec();
    }
    return worker.Finished();
}

struct BatchCase {
    std::size_t batch;
    std::size_t handOvers;
    std::vector<std::size_t> currentRows; // one hand-over moves the current row at most once
};

class ThrStringGridBatches : public ::testing::TestWithParam<BatchCase> {};

// The batch size changes how many hand-overs there are, never what reaches the grid.
TEST_P(ThrStringGridBatches, HandsOverEveryLineAndMovesTheCurrentRowEvery1001) {
    Recorder target;
    search::ThrStringGrid worker(Table(2500, false), target, GetParam().batch);
    ASSERT_TRUE(WaitFinished(worker));
    EXPECT_FALSE(target.offThread) << "every hand-over runs on the user-interface thread";
    EXPECT_EQ(target.sizes, (std::vector<std::pair<std::size_t, std::size_t>>{{3, 2501}}));
    EXPECT_EQ(target.filled, 2500u);
    EXPECT_EQ(target.handOvers, GetParam().handOvers);
    EXPECT_EQ(target.suffixes.front(), ";") << "the first line has no final \";\"";
    EXPECT_EQ(target.currentRows, GetParam().currentRows);
    EXPECT_EQ(target.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThrStringGridBatches,
    ::testing::Values(BatchCase{1, 2500, {1000, 2001}}, BatchCase{7, 358, {1000, 2001}},
                      BatchCase{1001, 3, {1000, 2001}}, BatchCase{5000, 1, {2001}}),
    [](const auto& info) { return "Batch" + std::to_string(info.param.batch); });

TEST(ThrStringGrid, FirstLineEndingWithSemicolonNeedsNoSuffix) {
    Recorder target;
    search::ThrStringGrid worker(Table(3, true), target, 1);
    ASSERT_TRUE(WaitFinished(worker));
    EXPECT_EQ(target.sizes.at(0).first, 3u);
    EXPECT_EQ(target.suffixes, (std::vector<std::string>{"", "", ""}));
}

TEST(ThrStringGrid, StopEndsTheLoadAfterTheRunningHandOver) {
    for (std::size_t batch : {1u, 10u}) {
        Recorder target;
        target.stopAt = 100;
        search::ThrStringGrid worker(Table(5000, false), target, batch);
        target.worker = &worker;
        ASSERT_TRUE(WaitFinished(worker));
        EXPECT_EQ(target.filled, 100u) << "batch " << batch;
        EXPECT_TRUE(target.currentRows.empty());
        EXPECT_EQ(target.ended, 0) << "nothing reaches the grid after a stop";
    }
}

TEST(ThrStringGrid, AnEmptyTableOnlyEndsTheLoad) {
    Recorder target;
    search::ThrStringGrid worker(std::make_shared<const search::TableLines>(), target, 1);
    ASSERT_TRUE(WaitFinished(worker));
    EXPECT_TRUE(target.sizes.empty());
    EXPECT_EQ(target.filled, 0u);
    EXPECT_EQ(target.ended, 1);
}

TEST(ThrStringGrid, DestroyedWhileWaitingForAHandOverEndsWithoutTouchingTheTarget) {
    Recorder target;
    auto worker = std::make_unique<search::ThrStringGrid>(Table(100000, false), target, 1);
    // Let the worker queue its first hand-over, which this thread has not run.
    QThread::msleep(50);
    worker.reset(); // must not hang on the queued hand-over
    EXPECT_EQ(target.filled, 0u);
    EXPECT_EQ(target.ended, 0);
}

} // namespace
