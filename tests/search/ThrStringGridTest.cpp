/*
 * Loads generated table files through a worker thread and checks what it hands to its target.
 * Constructing the worker starts the load; its hand-overs are queued to the user-interface thread,
 * so a test has to turn the event loop before a row arrives. A recording target notes each call
 * and fills a real grid, and the tests compare those notes once the thread has ended. In a full
 * load the line count comes first, then the grid size, the row batches and the end call; refused,
 * stopped and empty loads cut that path short.
 */
#include "search/ThrStringGrid.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A table file of lines lines of three fields each, in a folder that lives as long as the
// test program.
std::string Table(int lines, bool finalSemicolon) {
    // Static, because the worker reads the file after this function has returned its path.
    static TempFolder folder;
    std::string bytes;
    for (int n = 0; n < lines; ++n) {
        bytes += std::to_string(n) + ";P" + std::to_string(n) + ";9" + (finalSemicolon ? ";" : "");
        bytes += "\r\n";
    }
    // The name carries both arguments, so tables of different shapes do not overwrite each other
    // in the shared folder.
    const std::string name = "t" + std::to_string(lines) + (finalSemicolon ? "s" : "") + ".txt";
    folder.write(name, bytes);
    return folder.file(name);
}

// Records what the worker hands over, and on which thread it runs.
class Recorder : public search::ThrStringGrid::Target {
public:
    void SetProgressMaximum(std::size_t lines) override {
        check();
        maxima.push_back(lines);
    }
    void SetGridSize(std::size_t columns, std::size_t rows) override {
        check();
        sizes.push_back({columns, rows});
        grid.SetSize(columns, rows);
    }
    void PutRows(const search::RowBatch& rows) override {
        check();
        // Rows count from 1. With a batch of 7 the first hand-over starts at row 1 and the second
        // at 8, which is filled (7) plus one.
        EXPECT_EQ(rows.firstRow(), filled + 1) << "lines are handed over in order, none twice";
        grid.PutBatch(rows);
        filled += rows.size();
        ++handOvers;
        if (stopAt != 0 && filled >= stopAt) {
            worker->Stop();
        }
    }
    void LoadRefused(const search::TableFile::Count& count) override {
        check();
        refusals.push_back(count.refusal);
    }
    void SetCurrentRow(std::size_t row) override {
        check();
        currentRows.push_back(row);
    }
    void LoadEnded() override {
        check();
        ++ended;
    }

    std::vector<std::size_t> maxima;
    std::vector<std::pair<std::size_t, std::size_t>> sizes;
    search::ProductGrid grid;
    std::size_t filled = 0;
    std::size_t handOvers = 0;
    std::vector<search::TableFile::Refusal> refusals;
    std::vector<std::size_t> currentRows;
    int ended = 0;
    // Number of filled rows at which PutRows stops the worker; 0 lets the load run through. A test
    // that sets it must also set worker before the event loop turns.
    std::size_t stopAt = 0;
    search::ThrStringGrid* worker = nullptr;
    bool offThread = false;

private:
    void check() {
        // Once true it stays true, so one call on a wrong thread is still seen after the load.
        offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
    }
};

// Runs the event loop until the worker's thread has ended. (QTest::qWaitFor sleeps between
// its rounds, which would pace a load at one hand-over per sleep.)
bool WaitFinished(const search::ThrStringGrid& worker) {
    QEventLoop loop;
    // Connected before isFinished() is asked. A thread that ends earlier skips the loop below, and
    // one that ends later posts its quit to this thread, so the end cannot slip between the two
    // steps.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Gives up after 30 seconds, so that a stuck worker does not hold the loop for ever. The
    // result is then asked of the worker, whichever of the two ended the loop.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!worker.isFinished()) {
        loop.exec();
    }
    return worker.Finished();
}

struct BatchCase {
    std::size_t batch;
    // The line count divided by the batch, rounded up: 2500 lines in batches of 7 are 357 full
    // ones (2499 lines) and one of a single line, 358.
    std::size_t handOvers;
    std::vector<std::size_t> currentRows; // one hand-over moves the current row at most once
};

class ThrStringGridBatches : public ::testing::TestWithParam<BatchCase> {};

// The batch size changes how many hand-overs there are, never what reaches the grid.
TEST_P(ThrStringGridBatches, HandsOverEveryLineAndMovesTheCurrentRowEvery1001) {
    // Declared before the worker and so destroyed after it: the worker calls into the target while
    // it lives.
    Recorder target;
    search::ThrStringGrid worker(Table(2500, false), target, GetParam().batch);
    ASSERT_TRUE(WaitFinished(worker));
    EXPECT_FALSE(target.offThread) << "every hand-over runs on the user-interface thread";
    EXPECT_EQ(target.maxima, std::vector<std::size_t>{2500});
    // One row more than there are lines, as the lines start at row 1.
    EXPECT_EQ(target.sizes, (std::vector<std::pair<std::size_t, std::size_t>>{{3, 2501}}));
    EXPECT_EQ(target.filled, 2500u);
    EXPECT_EQ(target.handOvers, GetParam().handOvers);
    EXPECT_EQ(target.grid.SavedLine(1), "0;P0;9;");
    EXPECT_EQ(target.grid.SavedLine(2500), "2499;P2499;9;") << "every row, the last too";
    EXPECT_EQ(target.currentRows, GetParam().currentRows);
    EXPECT_EQ(target.ended, 1);
}

// Rows 1000 and 2001 are 1001 apart, and the next, 3002, lies past the table. A batch of 5000
// takes in both rows at once, so just the later one is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThrStringGridBatches,
    ::testing::Values(BatchCase{1, 2500, {1000, 2001}}, BatchCase{7, 358, {1000, 2001}},
                      BatchCase{1001, 3, {1000, 2001}}, BatchCase{5000, 1, {2001}}),
    [](const auto& info) { return "Batch" + std::to_string(info.param.batch); });

TEST(ThrStringGrid, FirstLineEndingWithSemicolonNeedsNoSuffix) {
    Recorder target;
    search::ThrStringGrid worker(Table(3, true), target, 1);
    ASSERT_TRUE(WaitFinished(worker));
    // Two semicolons in "0;P0;9" and three in "0;P0;9;" both give three columns.
    EXPECT_EQ(target.sizes.at(0).first, 3u);
    EXPECT_EQ(target.grid.SavedLine(3), "2;P2;9;") << "no empty fourth field";
}

TEST(ThrStringGrid, ARefusedTableIsOnlyReported) {
    TempFolder folder;
    Recorder target;
    search::ThrStringGrid worker(folder.file("falta.txt"), target, 1);
    ASSERT_TRUE(WaitFinished(worker));
    EXPECT_EQ(target.refusals,
              std::vector<search::TableFile::Refusal>{search::TableFile::Refusal::Unreadable});
    EXPECT_TRUE(target.maxima.empty());
    EXPECT_TRUE(target.sizes.empty());
    EXPECT_EQ(target.ended, 0);
}

TEST(ThrStringGrid, StopEndsTheLoadAfterTheRunningHandOver) {
    // Both sizes divide 100, so the count stops exactly there; a batch of 7 would stop at 105.
    for (std::size_t batch : {1u, 10u}) {
        Recorder target;
        target.stopAt = 100;
        search::ThrStringGrid worker(Table(5000, false), target, batch);
        // Late enough to follow construction, early enough for PutRows: no hand-over runs until
        // WaitFinished turns the event loop.
        target.worker = &worker;
        ASSERT_TRUE(WaitFinished(worker));
        EXPECT_EQ(target.filled, 100u) << "batch " << batch;
        EXPECT_TRUE(target.currentRows.empty());
        EXPECT_EQ(target.ended, 0) << "nothing reaches the grid after a stop";
    }
}

TEST(ThrStringGrid, AnEmptyTableOnlyEndsTheLoad) {
    Recorder target;
    search::ThrStringGrid worker(Table(0, false), target, 1);
    ASSERT_TRUE(WaitFinished(worker));
    // The line count is reported even when it is 0, but no grid size follows it.
    EXPECT_EQ(target.maxima, std::vector<std::size_t>{0});
    EXPECT_TRUE(target.sizes.empty());
    EXPECT_EQ(target.filled, 0u);
    EXPECT_EQ(target.ended, 1);
}

TEST(ThrStringGrid, DestroyedWhileWaitingForAHandOverEndsWithoutTouchingTheTarget) {
    Recorder target;
    auto worker = std::make_unique<search::ThrStringGrid>(Table(100000, false), target, 1);
    // Let the worker queue its first hand-over, which this thread has not run.
    QThread::msleep(50);
    // No event loop has turned since the worker was made, so its hand-over is still queued here
    // and the destructor has to release the waiting thread by itself.
    worker.reset(); // must not hang on the queued hand-over
    EXPECT_EQ(target.filled, 0u);
    EXPECT_EQ(target.ended, 0);
}

} // namespace
