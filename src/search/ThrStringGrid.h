#pragma once

#include "search/ProductGrid.h"
#include "search/TableFile.h"

#include <QThread>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace search {

// The worker that loads a product table into the viewer's grid. It reads the file itself,
// twice and a piece at a time (TableFile): first to count the lines, then to split each line
// into its fields and pack the rows of a hand-over (RowBatch). It never touches the grid:
// every change (the progress bar's maximum, the grid's size, the rows with the progress,
// the current row, the end of the load, a refused table) is handed to the user-interface
// thread, and the worker waits for each hand-over to finish. Each hand-over carries up to
// batchSize rows (1: one hand-over per line). The thread starts at construction; create it
// on the user-interface thread.
class ThrStringGrid : public QThread {
    Q_OBJECT
public:
    // What the worker hands over; called on the user-interface thread only, and never after
    // a stop has been requested.
    class Target {
    public:
        virtual ~Target() = default;
        // The file is counted: the progress runs from 0 to lines.
        virtual void SetProgressMaximum(std::size_t lines) = 0;
        virtual void SetGridSize(std::size_t columns, std::size_t rows) = 0;
        // Put the batch's rows into the grid and advance the progress by their count.
        virtual void PutRows(const RowBatch& rows) = 0;
        // Make grid row the current one; the grid scrolls to it.
        virtual void SetCurrentRow(std::size_t row) = 0;
        // Progress back to 0, current row 1.
        virtual void LoadEnded() = 0;
        // The file is not loaded: past a limit, or it could not be read.
        virtual void LoadRefused(const TableFile::Count& count) = 0;
    };

    // The current row moves after lines 1000, 2001, 3002 and so on.
    static constexpr std::size_t CurrentRowStep = 1001;

    ThrStringGrid(std::string localPath, Target& target, std::size_t batchSize,
                  QObject* parent = nullptr);
    // Requests a stop and waits for the thread, answering its pending hand-overs.
    ~ThrStringGrid() override;

    // The worker stops after the hand-over that is running. Only the user-interface thread
    // calls this; from then on no hand-over reaches the target.
    void Stop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // Set when the thread body has ended; stays set.
    bool Finished() const { return finished_; }

protected:
    void run() override;

private:
    // Runs work on the user-interface thread and waits; skipped once a stop was requested.
    void HandOver(const std::function<void()>& work);
    void FillRows(const TableFile::Count& count);

    std::string path_;
    Target& target_;
    std::size_t batchSize_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};

} // namespace search
