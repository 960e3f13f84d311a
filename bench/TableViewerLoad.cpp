// Load time, peak memory and user-interface responsiveness of the product table viewer
// for a generated table (13-digit code, ~30-character description, price, and a note on
// every 7th line; CR LF lines). One configuration per run, since peak memory is per
// process:
//   bench_table_viewer LINES BATCH      the viewer, BATCH lines per hand-over of the worker
//   bench_table_viewer LINES widget     for comparison: a QTableWidget filled with the rows
// Prints the load time (click to the end seen), the longest pause of the user-interface
// thread's event loop from the click to the end (the click itself counted; on a busy machine
// this includes the time the thread waited for a processor), the longest single event
// delivery of that thread (its own work, with what it was), and the
// resident memory before the load, after it and at its peak, with the growth per byte of
// the table.
#include "gui/configuration/ProductTableViewer.h"
#include "search/ProductGridModel.h"
#include "search/TableFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return 0;
}

std::string WriteTable(int lines) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "plinvard_bench_viewer.txt").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    char line[128];
    for (int i = 0; i < lines; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "%lld;PRODUTO DE TESTE NUMERO %07d UN;%d;%s\r\n",
                          7890000000000LL + i, i, 100 + i % 9000, i % 7 ? "" : "OFERTA");
        out.write(line, n);
    }
    return path;
}

// Times every event the user-interface thread delivers (the outermost delivery only): the
// longest is the longest time the window could not answer, and its kind says what it was.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0 || !timing) {
            const bool result = QApplication::notify(receiver, event);
            --depth_;
            return result;
        }
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        --depth_;
        const qint64 ns = clock.nsecsElapsed();
        if (ns > longestNs) {
            longestNs = ns;
            longestWhat = std::string(receiver->metaObject()->className()) + " event " +
                          std::to_string(static_cast<int>(event->type()));
        }
        return result;
    }
    bool timing = false;
    qint64 longestNs = 0;
    std::string longestWhat;

private:
    int depth_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINES BATCH|widget\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TimedApplication app(argc, argv);
    const int lines = std::stoi(argv[1]);
    const std::string mode = argv[2];
    const std::string path = WriteTable(lines);
    const long baseKiB = PeakKiB();

    // The longest time the event loop went without running a 5 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestPauseMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestPauseMs = std::max(longestPauseMs, sinceTick.restart()); });

    QElapsedTimer clock;
    if (mode == "widget") {
        QTableWidget grid(1, 3);
        grid.show();
        clock.start();
        const search::TableFile::Count count = search::TableFile::CountLines(path);
        grid.setRowCount(static_cast<int>(count.lines));
        int n = 0;
        search::TableFile::ForEachLine(path, count.lines, [&](std::string_view line) {
            const auto fields = search::SplitFields(line, ";");
            for (std::size_t k = 0; k < 3 && k < fields.size(); ++k) {
                grid.setItem(n, static_cast<int>(k),
                             new QTableWidgetItem(QString::fromLatin1(
                                 fields[k].data(), static_cast<int>(fields[k].size()))));
            }
            ++n;
            return true;
        });
        std::printf("mode=widget lines=%d load_ms=%lld peak_MiB=%.1f (base %.1f)\n", lines,
                    static_cast<long long>(clock.elapsed()), PeakKiB() / 1024.0, baseKiB / 1024.0);
    } else {
        MessageTables texts;
        ProductTableViewer viewer(texts);
        viewer.SetBatchSize(static_cast<std::size_t>(std::stoul(mode)));
        viewer.resize(640, 480);
        viewer.show();
        viewer.SetTablePath(QString::fromStdString(path));
        QCoreApplication::processEvents();
        const long beforeKiB = StatusKiB("VmRSS");
        const auto tableBytes = static_cast<double>(std::filesystem::file_size(path));
        QEventLoop loop;
        QTimer poll; // Timer1 polls every 1000 ms; a closer poll measures the load itself
        QObject::connect(&poll, &QTimer::timeout, [&] {
            viewer.Timer1Timer();
            if (!viewer.Loading()) {
                loop.quit();
            }
        });
        clock.start();
        app.timing = true;
        viewer.findChild<QPushButton*>("btnAbrirArquivo")->click();
        const qint64 openMs = clock.elapsed(); // file read and grid reset, on this thread
        sinceTick.start();
        tick.start(5);
        poll.start(20);
        loop.exec();
        app.timing = false;
        const long afterKiB = StatusKiB("VmRSS");
        // The click runs on this thread too: it is a pause of the event loop as well.
        const qint64 pauseMs = std::max(openMs, longestPauseMs);
        std::printf("mode=batch%s lines=%d table_MB=%.1f load_ms=%lld click_ms=%lld "
                    "longest_ui_pause_ms=%lld rows=%zu peak_MiB=%.1f (base %.1f)\n"
                    "memory: before load %.1f MiB, after load %.1f MiB (+%.2f bytes per table "
                    "byte), peak %.1f MiB (+%.2f bytes per table byte)\n",
                    mode.c_str(), lines, tableBytes / 1e6, static_cast<long long>(clock.elapsed()),
                    static_cast<long long>(openMs), static_cast<long long>(pauseMs),
                    viewer.model().grid().rowCount(), PeakKiB() / 1024.0, baseKiB / 1024.0,
                    beforeKiB / 1024.0, afterKiB / 1024.0,
                    (afterKiB - beforeKiB) * 1024.0 / tableBytes, StatusKiB("VmHWM") / 1024.0,
                    (StatusKiB("VmHWM") - beforeKiB) * 1024.0 / tableBytes);
        std::printf("longest event delivery: %.1f ms (%s)\n", app.longestNs / 1e6,
                    app.longestWhat.c_str());
    }
    std::filesystem::remove(path);
    return 0;
}
