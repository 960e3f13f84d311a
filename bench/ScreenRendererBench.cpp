// One rendering of the default found screen with the five fields of an answer
// (description on two lines, currency, price, note), including the encoding into the
// 1053-byte command, without the send. Runs in a Qt application on the offscreen platform.
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

const std::string AnswerFields = "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,19,90];[04,OFERTA];";

void BM_RenderFoundScreen(benchmark::State& state) {
    QTemporaryDir folder;
    ScreenSet set;
    set.LoadScreenSet(folder.path().toStdString() + "/", Settings{}); // writes the defaults
    ScreenRenderer renderer;
    screens::BitmapBuffer buffer;
    renderer.RenderScreen(set, 1, AnswerFields, buffer); // fonts made once, as in service
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderer.RenderScreen(set, 1, AnswerFields, buffer));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderFoundScreen)->Unit(benchmark::kMicrosecond);

// The encoding alone, of the picture the rendering leaves.
void BM_EncodeBitmap(benchmark::State& state) {
    QTemporaryDir folder;
    ScreenSet set;
    set.LoadScreenSet(folder.path().toStdString() + "/", Settings{});
    ScreenRenderer renderer;
    screens::BitmapBuffer buffer;
    renderer.RenderScreen(set, 1, AnswerFields, buffer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            screens::EncodeBitmap(set.entry(1).Imagem, screens::White, buffer));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EncodeBitmap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
