// Scan speed of the product table search over a generated table of 1,000,000 products
// (13-digit codes, a description of about 30 characters, a price and a note; ~50 MB),
// read from the page cache.
#include "search/ProductTable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long long FirstCode = 7890000000000LL;
constexpr int Lines = 1000000;

struct Table {
    std::string path;
    std::uintmax_t bytes = 0;

    Table() {
        path = (std::filesystem::temp_directory_path() / "plinvard_bench_table.txt").string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        char line[128];
        for (int i = 0; i < Lines; ++i) {
            const int n = std::snprintf(line, sizeof line, "%lld;PRODUTO DE TESTE NUMERO %07d UN;%d;%s\r\n",
                                        FirstCode + i, i, 100 + i % 9000, i % 7 ? "" : "OFERTA");
            out.write(line, n);
        }
        out.close();
        bytes = std::filesystem::file_size(path);
    }
    ~Table() { std::filesystem::remove(path); }
};

const Table& table() {
    static const Table instance;
    return instance;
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

BENCHMARK(BM_PesquisaTexto_FirstLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PesquisaTexto_LastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PesquisaTexto_NotFound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
