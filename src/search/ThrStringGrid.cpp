#include "search/ThrStringGrid.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace search {

ThrStringGrid::ThrStringGrid(std::shared_ptr<const TableLines> lines, Target& target,
                             std::size_t batchSize, QObject* parent)
    : QThread(parent), lines_(std::move(lines)), target_(target),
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
    const TableLines& lines = *lines_;
    if (!lines.empty()) {
        const std::string_view suffix = SuffixFor(lines[0]);
        const std::size_t columns = SplitFields(lines[0], suffix).size();
        HandOver([&] { target_.SetGridSize(columns, lines.size() + 1); });
        for (std::size_t n = 0; n < lines.size() && !stop_; n += batchSize_) {
            const std::size_t count = std::min(batchSize_, lines.size() - n);
            HandOver([&] {
                target_.FillLines(n, count, suffix);
                // The last line of this hand-over after which the current row moves.
                const std::size_t last = n + count - 1;
                const std::size_t mark = (last + 1) / CurrentRowStep * CurrentRowStep;
                if (mark > n) {
                    target_.SetCurrentRow(mark - 1);
                }
            });
        }
    }
    HandOver([&] { target_.LoadEnded(); });
    finished_ = true;
}

} // namespace search
