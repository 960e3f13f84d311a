// One standby step of one terminal with 100 standby screens (the most a set holds), without
// the rendering: every screen always shown, every other one outside its hours, and none in
// its schedule (each of the 100 is checked, then the built-in message). The tick costs at
// most one such step per connected terminal.
#include "screens/ScreenSet.h"
#include "terminal/StandbyRotation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

// 0 no screen has a schedule, 1 the odd-numbered ones are outside it, 2 all are.
void BM_StandbyStep(benchmark::State& state) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/";
    QDir().mkpath(QString::fromStdString(path + "Telas"));
    const int outside = static_cast<int>(state.range(0));
    for (int n = 0; n < 100; ++n) {
        std::string file = "[Arquivo Base]\r\nMSG=[00," + std::to_string(n) + "];\r\n";
        if (outside == 2 || (outside == 1 && n % 2 == 1)) {
            file += "[Agenda]\r\nDe=01/12\r\nAte=24/12\r\nDias=seg-sex\r\nInicio=22:00\r\n"
                    "Fim=06:00\r\n";
        }
        QFile out(
            QString::fromStdString(path + "Telas/Tela_Grafica_" + std::to_string(n) + ".cfg"));
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(file.data(), static_cast<qint64>(file.size())) !=
                static_cast<qint64>(file.size())) {
            state.SkipWithError("cannot write the screen files");
            return;
        }
    }
    ScreenSet set;
    set.LoadScreenSet(path, Settings{});
    if (set.count() != 102) {
        state.SkipWithError("the set does not hold 100 standby screens");
        return;
    }
    TerminalTable table;
    table.StandbyScreen[0] = 2;
    const QDateTime noon(QDate(2026, 7, 4), QTime(12, 0)); // outside every schedule above
    for (auto _ : state) {
        benchmark::DoNotOptimize(standby::NextStep(table, set, 0, 9, noon));
    }
}
BENCHMARK(BM_StandbyStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
