#include "search/ThrStringGrid.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <optional>

namespace search {

ThrStringGrid::ThrStringGrid(std::string localPath, Target& target, std::size_t batchSize,
                             QObject* parent)
    : QThread(parent), path_(std::move(localPath)), target_(target),
      batchSize_(std::max<std::size_t>(batchSize, 1)) {
    start();
}

ThrStringGrid::~ThrStringGrid() {
    Stop();
    // The worker may be waiting for a hand-over queued to this object on this thread; a
    // plain wait() would never return. Running the queued calls lets it go on, and with
    // the stop set they do nothing.
    while (!wait(1)) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

void ThrStringGrid::HandOver(const std::function<void()>& work) {
    // This object lives on the thread that created it, the user-interface thread, so a
    // blocking queued call to it runs work there while the worker waits.
    QMetaObject::invokeMethod(
        this,
        [this, &work] {
            if (!stop_) {
                work();
            }
        },
        Qt::BlockingQueuedConnection);
}

void ThrStringGrid::run() {
    // Loading the lines into memory: here they are counted, and read again row by row.
    const TableFile::Count count = TableFile::CountLines(path_);
    if (count.refusal != TableFile::Refusal::None) {
        HandOver([&] { target_.LoadRefused(count); });
    } else {
        HandOver([&] { target_.SetProgressMaximum(count.lines); });
        if (count.lines > 0 && !stop_) {
            FillRows(count);
        }
        HandOver([&] { target_.LoadEnded(); });
    }
    finished_ = true;
}

void ThrStringGrid::FillRows(const TableFile::Count& count) {
    const std::string_view suffix = SuffixFor(count.firstLine);
    const std::size_t columns = SplitFields(count.firstLine, suffix).size();
    HandOver([&] { target_.SetGridSize(columns, count.lines + 1); });
    std::optional<RowBatch> batch;
    std::size_t n = 0; // lines packed so far
    const auto handOverBatch = [&] {
        HandOver([&] {
            target_.PutRows(*batch);
            // The last line of this hand-over after which the current row moves.
            const std::size_t first = batch->firstRow() - 1;
            const std::size_t mark = n / CurrentRowStep * CurrentRowStep;
            if (mark > first) {
                target_.SetCurrentRow(mark - 1);
            }
        });
        batch.reset();
    };
    // A file that changed since it was counted fills at most the counted rows.
    TableFile::ForEachLine(path_, count.lines, [&](std::string_view line) {
        if (!batch) {
            batch.emplace(n + 1);
        }
        batch->Add(SplitFields(line, suffix), columns);
        ++n;
        if (batch->size() == batchSize_) {
            handOverBatch();
        }
        return !stop_;
    });
    if (batch && !stop_) {
        handOverBatch();
    }
}

} // namespace search
