// The two streams of the output plug-in on a 3840 x 2160 rendering delivered in 64 x 64 blocks
// of 7-element pixels: RGBE encoding of the colour rows and the float stream's gather of the
// RGBA elements, alone and through the drivers writing to /dev/null. Megapixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "output_drivers.h"
#include "rgbe.h"
#include "stream_io.h"
#include "vorn/render.h"
#include "vorn/scene.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160, kBlock = 64, kStride = 7;

// One block of pixels of the full edge (the image's blocks reuse it: the core delivers each
// block from memory it just wrote, so it is cache-warm there too).
struct Blocks {
    std::vector<float> storage;
    Blocks() : storage(4 + static_cast<size_t>(kBlock * kBlock * kStride)) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> value(0.0f, 4.0f);
        for (size_t i = 4; i < storage.size(); ++i) storage[i] = value(rng);
    }
    // Calls f(block) for every block of the image, with the block's position and size set.
    template <class F>
    void each(F&& f) {
        auto* block = reinterpret_cast<vornImage_block*>(storage.data());
        for (int y = 0; y < kHeight; y += kBlock)
            for (int x = 0; x < kWidth; x += kBlock) {
                *block = vornImage_block{x, y, std::min(kBlock, kWidth - x), std::min(kBlock, kHeight - y)};
                f(block);
            }
    }
};

void rate(benchmark::State& state) {
    state.counters["MP/s"] =
        benchmark::Counter(kWidth * double(kHeight) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RgbeEncode(benchmark::State& state) {
    Blocks blocks;
    std::vector<unsigned char> row(4 * kBlock);
    for (auto _ : state) {
        blocks.each([&](vornImage_block* b) {
            for (int i = 0; i < b->height; ++i)
                vorn::out::encodeRgbeRow(b->pixels() + static_cast<size_t>(i * b->width * kStride), b->width,
                                         kStride, 0, row.data());
            benchmark::DoNotOptimize(row.data());
        });
    }
    rate(state);
}
BENCHMARK(BM_RgbeEncode)->Unit(benchmark::kMillisecond);

void BM_FloatGatherRgba(benchmark::State& state) {
    Blocks blocks;
    std::vector<float> out(static_cast<size_t>(kBlock * kBlock * 4));
    for (auto _ : state) {
        blocks.each([&](vornImage_block* b) {
            vorn::out::gatherElements(b->pixels(), static_cast<size_t>(b->width * b->height), kStride, 0, 4,
                                      out.data());
            benchmark::DoNotOptimize(out.data());
        });
    }
    rate(state);
}
BENCHMARK(BM_FloatGatherRgba)->Unit(benchmark::kMillisecond);

// A scene for the drivers' options (7 elements per pixel).
struct Scene {
    vornCore* core = vorn_init();
    vornRender* render = vorn_get_render(core);
    Scene() { render->init(VORN_INIT_FLAGS, nullptr); }
    ~Scene() {
        render->exit(VORN_EXIT_ALL);
        vorn_free_render(render);
        vorn_exit(core);
    }
};

template <class Driver>
void through_driver(benchmark::State& state, int first, int count) {
    Scene scene;
    scene.render->scene()->options.floats_per_pixel = kStride;
    Blocks blocks;
    for (auto _ : state) {
        Driver driver;
        if (!driver.init(scene.render->scene(), kWidth, kHeight, 1.0f, "/dev/null", first, count)) {
            state.SkipWithError("cannot open /dev/null");
            return;
        }
        blocks.each([&](vornImage_block* b) { driver.output_block(b); });
        driver.exit(scene.render->scene());
    }
    rate(state);
}

void BM_PicDriver(benchmark::State& state) {
    through_driver<vorn::out::picDriver>(state, 0, 3);
}
BENCHMARK(BM_PicDriver)->Unit(benchmark::kMillisecond);

void BM_FloatDriverRgba(benchmark::State& state) {
    through_driver<vorn::out::floatDriver>(state, 0, 4);
}
BENCHMARK(BM_FloatDriverRgba)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
