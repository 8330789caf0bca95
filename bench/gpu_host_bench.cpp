// The host conversions of the GPU texture cache on a 4096 x 2048 image: RGBE pixels to four
// floats per texel, and 8-bit RGB pixels to four bytes per texel (milliseconds per image).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gpu_texture_cache.h"

namespace {

constexpr uint64_t kWidth = 4096, kHeight = 2048, kPixels = kWidth * kHeight;

std::vector<uint8_t> noise(uint64_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t state = 2024;
    for (uint8_t& b : v) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return v;
}

void RgbeToFloat(benchmark::State& state) {
    const std::vector<uint8_t> pixels = noise(kPixels * 4);
    std::vector<float> texels(kPixels * 4);
    for (auto _ : state) {
        vorn::optix::decodeRgbe(pixels.data(), kPixels, texels.data());
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(RgbeToFloat)->Unit(benchmark::kMillisecond);

void Rgb8ToRgba8(benchmark::State& state) {
    const std::vector<uint8_t> pixels = noise(kPixels * 3);
    std::vector<uint8_t> texels(kPixels * 4);
    for (auto _ : state) {
        vorn::optix::expandBytes(pixels.data(), kPixels, 3, texels.data());
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(Rgb8ToRgba8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
