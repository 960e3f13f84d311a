// One rendering of the default found screen with the five fields of an answer
// (description on two lines, currency, price, note), including the encoding into the
// 1053-byte command, without the send; and the same answer through the frame cache, found
// in it and not. Runs in a Qt application on the offscreen platform.
// With --pictures=PREFIX it instead writes PREFIX-cafe.png and PREFIX-arroz.png: the
// commands of two answers decoded back into dots, 4x scaled, dark dots on light, so that
// the text can be looked at as a customer sees it.
#include "screens/FrameCache.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// An answer asked again: the checks of the screen's rows and background file, a lookup, and
// the kept command.
void BM_FrameCacheHit(benchmark::State& state) {
    QTemporaryDir folder;
    ScreenSet set;
    set.LoadScreenSet(folder.path().toStdString() + "/", Settings{});
    ScreenRenderer renderer;
    screens::FrameCache cache;
    cache.Render(renderer, set, 1, AnswerFields);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Render(renderer, set, 1, AnswerFields).data());
        benchmark::ClobberMemory();
    }
    state.counters["hits"] = static_cast<double>(cache.hits());
}
BENCHMARK(BM_FrameCacheHit)->Unit(benchmark::kMicrosecond);

// Answers never asked before, with the cache full: the same checks, a rendering, and the
// least recently used frame given up for the new one.
void BM_FrameCacheMiss(benchmark::State& state) {
    QTemporaryDir folder;
    ScreenSet set;
    set.LoadScreenSet(folder.path().toStdString() + "/", Settings{});
    ScreenRenderer renderer;
    screens::FrameCache cache;
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < 2 * screens::FrameCache::DefaultCapacity; ++i) {
        answers.push_back("[00,ARROZ TIPO " + std::to_string(i) + "];[01,5KG];[02,R$];[03," +
                          std::to_string(i % 100) + ",90];[04,OFERTA];");
    }
    for (const std::string& fields : answers) {
        cache.Render(renderer, set, 1, fields);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Render(renderer, set, 1, answers[next]).data());
        next = (next + 1) % answers.size();
        benchmark::ClobberMemory();
    }
    state.counters["hits"] = static_cast<double>(cache.hits());
}
BENCHMARK(BM_FrameCacheMiss)->Unit(benchmark::kMicrosecond);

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

// The dots that a terminal shows for a command: bit k of data byte 128b + x is row 8b + k
// of column x.
QImage DecodeCommand(const screens::BitmapBuffer& buffer, int scale) {
    QImage picture(screens::ScreenWidth * scale, screens::ScreenHeight * scale,
                   QImage::Format_RGB32);
    const auto* data =
        reinterpret_cast<const unsigned char*>(buffer.data() + screens::BitmapHeaderSize);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int row = y / scale;
            const int column = x / scale;
            const bool dot = (data[(row / 8) * screens::ScreenWidth + column] >> (row % 8)) & 1;
            picture.setPixel(x, y, dot ? qRgb(24, 24, 24) : qRgb(222, 230, 214));
        }
    }
    return picture;
}

// Fields as the answer formatting makes them with 13 characters on a description line.
int SavePictures(const std::string& prefix) {
    QTemporaryDir folder;
    ScreenSet set;
    set.LoadScreenSet(folder.path().toStdString() + "/", Settings{});
    ScreenRenderer renderer;
    const std::pair<const char*, std::string> answers[] = {
        {"cafe", "[00,CAF\xc9 TORRADO];[01,E MO\xcd\x44O 500G];[02,R$];[03,19,90];[04,OFERTA];"},
        {"arroz", "[00,ARROZ TIPO 1];[01,5KG];[02,R$];[03,24,90];[04,Promo\xe7\xe3o];"},
    };
    for (const auto& [name, fields] : answers) {
        screens::BitmapBuffer buffer;
        if (renderer.RenderScreen(set, 1, fields, buffer) != screens::BitmapCommandSize) {
            return 1;
        }
        const std::string path = prefix + "-" + name + ".png";
        if (!DecodeCommand(buffer, 4).save(QString::fromStdString(path), "PNG")) {
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    constexpr const char* PicturesFlag = "--pictures=";
    if (argc > 1 && std::strncmp(argv[1], PicturesFlag, std::strlen(PicturesFlag)) == 0) {
        return SavePictures(argv[1] + std::strlen(PicturesFlag));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
