// Outlier removal on a full-HD frame with the host versions of the two passes: a noisy grey frame
// with one firefly in every 997 pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "outliers.h"

namespace {

std::vector<float4> frame(int w, int h) {
    std::vector<float4> f(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t state = 12345;
    for (size_t i = 0; i < f.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const float v = 0.4f + 0.2f * static_cast<float>(state >> 8) / 16777216.0f;
        f[i] = i % 997 == 0 ? float4{50, 50, 50, 1} : float4{v, v, v, 1};
    }
    return f;
}

void BM_RemoveOutliersFullHd(benchmark::State& state) {
    const int w = 1920, h = 1080;
    const std::vector<float4> source = frame(w, h);
    for (auto _ : state) {
        std::vector<float4> image = source;
        vorn_outliers::removeOutliersHost(image, w, h, 0.5f);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_RemoveOutliersFullHd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
