// The product table search over generated tables (13-digit codes, a description of about
// 30 characters, a price and a note; ~50 MB at 1,000,000 lines), read from the page
// cache: the plain scan, the index build and a lookup in the index.
#include "search/ProductTable.h"
#include "search/TableIndex.h"
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The build's read size: BENCH_CHUNK_KB, else the index's own default.
std::size_t ChunkBytes() {
    const char* kb = std::getenv("BENCH_CHUNK_KB");
    return kb != nullptr ? std::size_t{1024} * std::strtoul(kb, nullptr, 10)
                         : search::TableIndex::DefaultChunkBytes;
}

constexpr long long FirstCode = 7890000000000LL;
constexpr int Lines = 1000000;

struct Table {
    std::string path;
    std::uintmax_t bytes = 0;

    explicit Table(int lines) {
        path = (std::filesystem::temp_directory_path() /
                ("plinvard_bench_table_" + std::to_string(lines) + ".txt"))
                   .string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        char line[128];
        for (int i = 0; i < lines; ++i) {
            const int n =
                std::snprintf(line, sizeof line, "%lld;PRODUTO DE TESTE NUMERO %07d UN;%d;%s\r\n",
                              FirstCode + i, i, 100 + i % 9000, i % 7 ? "" : "OFERTA");
            out.write(line, n);
        }
        out.close();
        bytes = std::filesystem::file_size(path);
    }
    ~Table() { std::filesystem::remove(path); }
};

const Table& table(int lines = Lines) {
    static std::map<int, std::unique_ptr<Table>> tables;
    auto& t = tables[lines];
    if (!t) {
        t = std::make_unique<Table>(lines);
    }
    return *t;
}

// Codes to look up: nine in ten in the table, in random order.
std::vector<std::string> queryCodes(int lines) {
    std::mt19937_64 random(7);
    std::vector<std::string> codes;
    for (int i = 0; i < 4096; ++i) {
        const long long code = random() % 10 == 0
                                   ? 1000000000000LL + static_cast<long long>(random() % 1000000)
                                   : FirstCode + static_cast<long long>(random() % lines);
        codes.push_back(std::to_string(code));
    }
    return codes;
}

void search(benchmark::State& state, const std::string& code, bool scansAll) {
    const Table& t = table();
    search::PesquisaTexto(t.path, code); // warm the page cache
    for (auto _ : state) {
        benchmark::DoNotOptimize(search::PesquisaTexto(t.path, code));
    }
    if (scansAll) {
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.bytes));
    }
    state.counters["table_MB"] = static_cast<double>(t.bytes) / 1e6;
}

void BM_PesquisaTexto_FirstLine(benchmark::State& state) {
    search(state, std::to_string(FirstCode), false);
}
void BM_PesquisaTexto_LastLine(benchmark::State& state) {
    search(state, std::to_string(FirstCode + Lines - 1), true);
}
void BM_PesquisaTexto_NotFound(benchmark::State& state) {
    search(state, "1234567890123", true);
}

// Building the index of a table of state.range(0) lines; the index's own memory is
// reported per line.
void BM_TableIndex_Build(benchmark::State& state) {
    const Table& t = table(static_cast<int>(state.range(0)));
    const int fd = ::open(t.path.c_str(), O_RDONLY);
    const std::atomic<bool> cancel{false};
    std::size_t memory = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        std::optional<search::TableIndex> index = search::TableIndex::Build(
            fd, cancel, ChunkBytes(), static_cast<std::size_t>(state.range(1)));
        memory = index->memoryBytes();
        lines = index->lines();
    }
    ::close(fd);
    state.counters["index_MB"] = static_cast<double>(memory) / 1e6;
    state.counters["bytes_per_line"] = static_cast<double>(memory) / static_cast<double>(lines);
}

// One lookup in the index of 1,000,000 lines, with the matched line read back.
void BM_TableIndex_Find(benchmark::State& state) {
    const Table& t = table();
    const int fd = ::open(t.path.c_str(), O_RDONLY);
    const std::atomic<bool> cancel{false};
    const std::optional<search::TableIndex> index = search::TableIndex::Build(fd, cancel);
    const std::vector<std::string> codes = queryCodes(Lines);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index->Find(fd, codes[i++ % codes.size()]));
    }
    ::close(fd);
}

// The whole search as the terminal service makes it: open, version check, lookup, close.
void BM_ProductTable_Search(benchmark::State& state) {
    const Table& t = table();
    search::ProductTable products([] {
        // Well past the table's last change, so that it is indexed at once.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() +
               10'000'000'000LL;
    });
    const std::vector<std::string> codes = queryCodes(Lines);
    products.PesquisaTexto(t.path, codes[0]);
    products.waitForIndex();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(products.PesquisaTexto(t.path, codes[i++ % codes.size()]));
    }
    if (products.indexAnswers() == 0) {
        state.SkipWithError("the index never answered");
    }
}

BENCHMARK(BM_PesquisaTexto_FirstLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PesquisaTexto_LastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PesquisaTexto_NotFound)->Unit(benchmark::kMillisecond);
// Lines, and slices (threads; 0: one per core, at most TableIndex::MaxSlices).
BENCHMARK(BM_TableIndex_Build)
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Args({1000000, 0})
    ->Args({5000000, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableIndex_Find)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProductTable_Search)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
