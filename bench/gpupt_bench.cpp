// The GPU path tracer's 8-bit display copy of a full-HD float frame (RGBA quadruples to RGB
// bytes) with display gamma 2.2, on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "byte_conversion.h"

namespace {

void BM_ByteFrameFullHd(benchmark::State& state) {
    const size_t pixels = size_t(1920) * 1080;
    std::vector<float> frame(pixels * 4);
    uint32_t seed = 12345;
    for (float& v : frame) {
        seed = seed * 1664525u + 1013904223u;
        v = 2.0f * static_cast<float>(seed >> 8) / 16777216.0f;
    }
    std::vector<unsigned char> bytes(pixels * 3);
    for (auto _ : state) {
        vorn::gpupt::convertToBytes(frame.data(), bytes.data(), pixels, 1.0f, static_cast<float>(1.0 / 2.2));
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
}
BENCHMARK(BM_ByteFrameFullHd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
