// The GPU path tracer's 8-bit display copy of a full-HD float frame (RGBA quadruples to RGB
// bytes) with display gamma 2.2, and its environment upload's host conversion of a 4096 x 2048
// image (RGBE and 8-bit RGB to RGBA floats), on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "byte_conversion.h"
#include "environment_upload.h"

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

// Level 0 of an environment image of the given kind and channel count into RGBA floats.
void BM_EnvironmentPixels(benchmark::State& state) {
    const int32_t kind = static_cast<int32_t>(state.range(0)),
                  channels = static_cast<int32_t>(state.range(1));
    const size_t pixels = size_t(4096) * 2048;
    std::vector<uint8_t> image(pixels * size_t(channels));
    uint32_t seed = 777;
    for (uint8_t& b : image) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<float> out(pixels * 4);
    for (auto _ : state) {
        vorn::gpupt::convertEnvironmentPixels(kind, channels, image.data(), pixels, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
}
BENCHMARK(BM_EnvironmentPixels)
    ->Args({VORN_IMAGE_RGBE, 4})
    ->Args({VORN_IMAGE_RGB8, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
