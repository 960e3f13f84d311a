#pragma once

#include "search/TableLines.h"

#include <QThread>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace search {

// The worker that puts loaded lines into the viewer's grid. It never touches the grid
// itself: every change (grid size, row fills with the progress, current row, the end of
// the load) is handed to the user-interface thread, and the worker waits for each hand-over
// to finish. Each hand-over carries up to batchSize lines (1: one hand-over per line).
// The thread starts at construction; create it on the user-interface thread.
class ThrStringGrid : public QThread {
    Q_OBJECT
public:
    // What the worker hands over; called on the user-interface thread only, and never after
    // a stop has been requested.
    class Target {
    public:
        virtual ~Target() = default;
        virtual void SetGridSize(std::size_t columns, std::size_t rows) = 0;
        // Fill the rows of lines first .. first + count - 1 (each followed by suffix) and
        // advance the progress by count.
        virtual void FillLines(std::size_t first, std::size_t count, std::string_view suffix) = 0;
        // Make grid row the current one; the grid scrolls to it.
        virtual void SetCurrentRow(std::size_t row) = 0;
        // Progress back to 0, current row 1.
        virtual void LoadEnded() = 0;
    };

    // The current row moves after lines 1000, 2001, 3002 and so on.
    static constexpr std::size_t CurrentRowStep = 1001;

    ThrStringGrid(std::shared_ptr<const TableLines> lines, Target& target, std::size_t batchSize,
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

    std::shared_ptr<const TableLines> lines_;
    Target& target_;
    std::size_t batchSize_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};

} // namespace search
