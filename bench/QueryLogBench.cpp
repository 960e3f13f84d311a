// What one row of the query log costs the thread that serves the terminals: Add, and its
// share of the once-a-second Flush that writes the rows in one transaction. 32 terminals
// add rows below the per-terminal budget, and the log is flushed every 1,000 rows (about a
// second of a busy shop's answers), so every row is written.
#include "querylog/QueryLog.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

void BM_QueryLog_AddAndFlush(benchmark::State& state) {
    QTemporaryDir folder;
    std::int64_t now = 1'700'000'000'000;
    querylog::QueryLog log([&now] { return now; });
    if (!log.Open(folder.filePath(QStringLiteral("Consultas.db")).toStdString(), 90, {})) {
        state.SkipWithError("the log could not be opened");
        return;
    }
    std::vector<std::string> addresses;
    for (int slot = 0; slot < 32; ++slot) {
        addresses.push_back("127.0.0." + std::to_string(2 + slot));
    }
    std::int64_t row = 0;
    for (auto _ : state) {
        const int slot = static_cast<int>(row % 32);
        // Each terminal adds a row every 64 ms: below its 20 rows a second.
        now = 1'700'000'000'000 + row * 2;
        log.Add({now, slot, addresses[static_cast<std::size_t>(slot)], "7890000123456", 0,
                 querylog::Found, 1});
        if (++row % 1000 == 0) {
            log.Flush();
        }
    }
    log.Close();
    state.counters["rows_not_written"] = static_cast<double>(log.rowsNotWritten());
}
BENCHMARK(BM_QueryLog_AddAndFlush)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
