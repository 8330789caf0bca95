// The output plug-in's hot paths: the bloom filter over a 1920 x 1080 rendering in 32 x 32
// blocks (ms per image), the 8-bit conversion of 1920 x 1080 RGB pixels with the polynomial
// power function (with and without counting the values a file cannot hold) against std::pow, and
// the PSD driver: a 1920 x 1080 rendering saved whole at 8, 16 and 32 bits, and a 4096 x 2048
// one streamed into its file at 8 bits (ms per file, blocks and save); the same streamed file
// written by the document alone, with and without its merged image.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bloom_driver.h"
#include "image_convert.h"
#include "psd_driver.h"
#include "vorn/scene.h"

namespace {

constexpr int kW = 1920, kH = 1080, kBlock = 32, kStride = 7;

struct NullDriver final : vornOutput_driver {
    void output_block(const vornImage_block*) override {}
    void output_constant_block(const vornImage_constant_block*) override {}
};

void BM_BloomImage(benchmark::State& state) {
    vornScene scene;
    scene.options.floats_per_pixel = kStride;
    scene.options.deferred_display = 1;  // no progressive forwarding: the filter's own work
    std::vector<float> block(4 + static_cast<size_t>(kBlock) * kBlock * kStride);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(0.0f, 4.0f);
    for (size_t i = 4; i < block.size(); ++i) block[i] = value(rng);
    auto* b = reinterpret_cast<vornImage_block*>(block.data());
    NullDriver sink;
    for (auto _ : state) {
        vorn::out::bloomDriver d;
        d.radius = static_cast<float>(state.range(0));
        d.intensity = 1.0f;
        d.next = &sink;
        if (!d.init(&scene, kW, kH, 1.0f, "bench", 0, 3)) {
            state.SkipWithError("init failed");
            break;
        }
        for (int y = 0; y < kH; y += kBlock)
            for (int x = 0; x < kW; x += kBlock) {
                b->x = x, b->y = y;
                b->width = std::min(kBlock, kW - x), b->height = std::min(kBlock, kH - y);
                d.output_block(b);
            }
        d.exit(&scene);
    }
}
BENCHMARK(BM_BloomImage)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<float> rgbPixels() {
    std::vector<float> p(static_cast<size_t>(kW) * kH * 3);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(0.0f, 1.2f);
    for (float& v : p) v = value(rng);
    return p;
}

// Argument 1: the values the file cannot hold are counted, as the image writer counts them.
void BM_Convert8FastPow(benchmark::State& state) {
    const std::vector<float> p = rgbPixels();
    std::vector<uint8_t> out(p.size());
    vorn::out::convertSettings s;
    s.power = 1.0f / 2.2f;
    vorn::out::convertRecord r;
    r.count = 3;
    vorn::out::valueRepairs repairs;
    vorn::out::valueRepairs* counted = state.range(0) ? &repairs : nullptr;
    for (auto _ : state) {
        for (size_t i = 0; i < p.size(); i += 3) vorn::out::convertPixel8(s, r, &p[i], &out[i], counted);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Convert8FastPow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Convert8StdPow(benchmark::State& state) {
    const std::vector<float> p = rgbPixels();
    std::vector<uint8_t> out(p.size());
    const float power = 1.0f / 2.2f;
    for (auto _ : state) {
        for (size_t i = 0; i < p.size(); ++i) {
            const float v = std::max(p[i], 0.0f);
            out[i] = static_cast<uint8_t>(std::min(std::pow(v, power), 1.0f) * 255.99f);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Convert8StdPow)->Unit(benchmark::kMillisecond);

// One file per run: the rendering's blocks of random opaque colours into the driver, then its save
// (whole files) or its close (streamed ones).
void psdFile(benchmark::State& state, int width, int height) {
    constexpr int kStrideRgba = 4;
    vornScene scene;
    scene.options.floats_per_pixel = kStrideRgba;
    scene.options.gamma = 2.2f;
    std::vector<float> block(4 + static_cast<size_t>(kBlock) * kBlock * kStrideRgba);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(0.0f, 1.2f);
    for (size_t i = 4; i < block.size(); ++i) block[i] = (i - 4) % kStrideRgba == 3 ? 1.0f : value(rng);
    auto* b = reinterpret_cast<vornImage_block*>(block.data());
    const std::string file =
        (std::filesystem::temp_directory_path() / ("output_image_bench_" + std::to_string(getpid()) + ".psd"))
            .string();
    for (auto _ : state) {
        vorn::out::psdDriver d(static_cast<int>(state.range(0)));
        if (!d.init(&scene, width, height, 1.0f, file.c_str(), 0, 4)) {
            state.SkipWithError("init failed");
            break;
        }
        for (int y = 0; y < height; y += kBlock)
            for (int x = 0; x < width; x += kBlock) {
                b->x = x, b->y = y;
                b->width = std::min(kBlock, width - x), b->height = std::min(kBlock, height - y);
                d.output_block(b);
            }
        if (d.streaming())
            d.exit(&scene);
        else
            d.save_image();
    }
    std::filesystem::remove(file);
}

void BM_PsdSave(benchmark::State& state) {
    psdFile(state, kW, kH);
}
BENCHMARK(BM_PsdSave)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsdStreamed(benchmark::State& state) {
    psdFile(state, 4096, 2048);
}
BENCHMARK(BM_PsdStreamed)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The driver's streamed file without its driver, with (argument 1) and without the merged image
// of its picture: the same 4096 x 2048 rendering converted as the driver converts 8-bit samples,
// block by block into the document, then its close.
void BM_PsdStreamedMergedImage(benchmark::State& state) {
    constexpr int kWide = 4096, kHigh = 2048;
    std::vector<float> values(static_cast<size_t>(kBlock) * kBlock * 4);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(0.0f, 1.2f);
    for (size_t i = 0; i < values.size(); ++i) values[i] = i % 4 == 3 ? 1.0f : value(rng);
    std::vector<uint8_t> block(values.size());
    const std::string file =
        (std::filesystem::temp_directory_path() / ("output_image_bench_" + std::to_string(getpid()) + ".psd"))
            .string();
    for (auto _ : state) {
        Psd::Document d(kWide, kHigh, 8, {{"rgba", 0, Psd::key("norm")}}, false);
        if (state.range(0)) d.setPictureLayer(0);
        if (!d.beginSave(file, Psd::Raw)) {
            state.SkipWithError("cannot write");
            break;
        }
        for (int y = 0; y < kHigh; y += kBlock)
            for (int x = 0; x < kWide; x += kBlock) {
                for (size_t i = 0; i < values.size(); ++i)
                    block[i] = i % 4 == 3 ? vorn::out::psdDriver::coverage8(values[i])
                                          : vorn::out::psdDriver::tone8(values[i], 1.0f, 1.0f / 2.2f);
                d.writeBlock8Bit(block.data(), kBlock, kBlock, x, y, 0);
            }
        if (!d.close()) state.SkipWithError("cannot write");
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_PsdStreamedMergedImage)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
