// VDB volumes through the plug-in: trilinear samples through one sampler on a 256^3 fog volume,
// along neighbouring points (the sampler's node-caching accessor serves them from the cached
// leaves) and at random points, and the dense copy of that volume.

#include <benchmark/benchmark.h>
#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "vdb_data.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/render.h"

namespace {

constexpr int kSize = 256;

// A session of the core and the fog volume written to a temporary file and read back.
struct Volume {
    vornCore* core = nullptr;
    vornRender* render = nullptr;
    std::string path;
    std::shared_ptr<const vorn::vdbData> data;

    Volume() {
        vorn_set_verbosity(VORN_MSG_ERROR);
        openvdb::initialize();
        auto grid = openvdb::FloatGrid::create(0.0f);
        grid->setName("density");
        grid->setTransform(openvdb::math::Transform::createLinearTransform(1.0 / kSize));
        grid->setGridClass(openvdb::GRID_FOG_VOLUME);
        auto acc = grid->getAccessor();
        for (int z = 0; z < kSize; ++z)
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    acc.setValue({x, y, z}, 0.5f + 0.5f * std::sin(0.05f * float(x + 2 * y + 3 * z)));
        path = (std::filesystem::temp_directory_path() / ("vdb_bench_" + std::to_string(::getpid()) + ".vdb"))
                   .string();
        openvdb::io::File file(path);
        file.write({grid});
        file.close();
        core = vorn_init();
        render = vorn_get_render(core);
        render->init(VORN_INIT_FLAGS, nullptr);
        data = vorn::vdbData::load(render->scene(), path);
    }
    ~Volume() {
        data.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        render->exit(VORN_EXIT_ALL);
        vorn_free_render(render);
        vorn_exit(core);
    }
};

Volume& volume() {
    static Volume v;
    return v;
}

void BM_SampleNeighbouring(benchmark::State& state) {
    auto sampler = volume().data->densityGrid()->createSampler();
    const float step = 0.25f / kSize;  // a quarter voxel between samples, along a ray
    float t = 0.0f, sum = 0.0f;
    for (auto _ : state) {
        sum += sampler->sample({0.1f + t, 0.3f + 0.5f * t, 0.7f - 0.25f * t});
        t += step;
        if (t > 0.2f) t = 0.0f;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleNeighbouring);

void BM_SampleRandom(benchmark::State& state) {
    auto sampler = volume().data->densityGrid()->createSampler();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<vornVectorf> points(1 << 16);
    for (auto& p : points) p = {unit(rng), unit(rng), unit(rng)};
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        sum += sampler->sample(points[i]);
        i = (i + 1) & (points.size() - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleRandom);

void BM_CopyToDense(benchmark::State& state) {
    auto grid = volume().data->densityGrid();
    for (auto _ : state) {
        vorn::vdbDenseGrid dense;
        if (!grid->copyToDense(dense)) state.SkipWithError("copyToDense failed");
        benchmark::DoNotOptimize(dense.data);
        vorn_free(dense.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize * kSize);
}
BENCHMARK(BM_CopyToDense)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
