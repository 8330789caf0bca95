// The gradient model: one 4096-pixel strip with 2, 64 and 1024 colour and opacity stops (the strip
// steps through the segments once, so its time follows the width rather than the stop count), and
// computeColor over a million positions.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "ngradient.h"

namespace {

void fill(NGradient& gradient, int stops) {
    for (int i = 0; i < stops; ++i) {
        const float x = float(i) / float(stops - 1);
        gradient.addColorStop(x, NColor::fromRgb(x, 1.0f - x, 0.5f));
        gradient.addAlphaStop(x, 0.5f + 0.5f * float(i % 2));
    }
}

void gradientStrip(benchmark::State& state) {
    NGradient gradient(NGradient::Alpha);
    fill(gradient, int(state.range(0)));
    for (auto _ : state) {
        QImage strip = gradient.paint(4096);
        benchmark::DoNotOptimize(strip.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}

BENCHMARK(gradientStrip)->Arg(2)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void gradientComputeColor(benchmark::State& state) {
    NGradient gradient(NGradient::Alpha);
    fill(gradient, int(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < 1000000; ++i) sum += gradient.computeColor(float(i) * 1e-6f).rgb()[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

BENCHMARK(gradientComputeColor)->Arg(2)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
