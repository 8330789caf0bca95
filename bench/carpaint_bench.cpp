// The car-paint tables per shading sample: bilinear lookups of the colour table and of the flakes,
// and half-vector sampling, on a 512 x 512 flake texture with 16 angle bins. Each runs once per
// shading sample and allocates nothing: the counter "core_blocks" is the change of the core's live
// blocks over the run (0).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "axf_carpaint_tables.h"
#include "vorn/memory.h"

namespace {

using vorn::axfColorTable;
using vorn::axfFlakes;

constexpr int kInputs = 4096;

struct Inputs {
    std::vector<vornVector2f> positions, angles;
    std::vector<float> u1, u2;
    Inputs() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kInputs; ++i) {
            positions.push_back({unit(rng) * 4.0f - 2.0f, unit(rng) * 4.0f - 2.0f});
            angles.push_back({unit(rng), unit(rng)});
            u1.push_back(unit(rng));
            u2.push_back(unit(rng));
        }
    }
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

// 512 x 512 texels, T = 16, four slice-table rows of 8, 6, 4 and 2 slices.
axfFlakes& flakes() {
    static axfFlakes* f = [] {
        auto* table = new axfFlakes(512, 512, 20);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        float* p = table->data();
        for (size_t i = 0; i < size_t(512) * 512 * 20 * 3; ++i) p[i] = unit(rng) < 0.1f ? unit(rng) : 0.0f;
        const int32_t lut[] = {0, 8, 14, 18, 20};
        table->setSliceLut(16, 4, lut, 5);
        table->init();
        return table;
    }();
    return *f;
}

axfColorTable& colorTable() {
    static axfColorTable* t = [] {
        auto* table = new axfColorTable(64, 32);
        for (int i = 0; i < 64 * 32 * 3; ++i) table->data()[i] = float(i % 97) / 97.0f;
        return table;
    }();
    return *t;
}

template <typename Body>
void run(benchmark::State& state, Body body) {
    const Inputs& in = inputs();
    vorn_memory_debug(true);
    const long blocks = vorn_memory_live_blocks();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(body(in, i));
        i = (i + 1) & (kInputs - 1);
    }
    state.counters["core_blocks"] = double(vorn_memory_live_blocks() - blocks);
    vorn_memory_debug(false);
}

void BM_ColorTableBilinear(benchmark::State& state) {
    const axfColorTable& t = colorTable();
    run(state, [&](const Inputs& in, size_t i) { return t.lookup_bilinear(in.angles[i].x, in.angles[i].y); });
}
BENCHMARK(BM_ColorTableBilinear);

void BM_FlakesBilinear(benchmark::State& state) {
    const axfFlakes& f = flakes();
    run(state, [&](const Inputs& in, size_t i) { return f.lookup_bilinear(in.positions[i], in.angles[i]); });
}
BENCHMARK(BM_FlakesBilinear);

void BM_FlakesSampleH(benchmark::State& state) {
    const axfFlakes& f = flakes();
    run(state, [&](const Inputs& in, size_t i) { return f.sample_h(in.positions[i], in.u1[i], in.u2[i]); });
}
BENCHMARK(BM_FlakesSampleH);

}  // namespace

BENCHMARK_MAIN();
