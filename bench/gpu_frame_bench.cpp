// Host time of the GPU back end's frame loop on one simulated device: the frame set-up of an
// unchanged scene per sample, and the read-back bookkeeping (host array, turned rows) of a
// 1920 x 1080 frame into a frame image. The simulated launches run outside the timed loops.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "optix_context.h"
#include "solmere_cuda/cuda_sim.h"
#include "solmere_test_paths.h"
#include "vorn/gpu.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

struct Frame {
    vorn_test::Session session;
    vornOptix context{0, -1};
    Frame() {
        cuda_sim::configure({{"Sim A", size_t(4000) << 20}});
        vorn_optix_test::setLibrary(
            (std::string(SOLMERE_BIN_DIR) + "/../test_bin/libnvoptix_sim.so").c_str());
        session.scene()->options.width = 1920;
        session.scene()->options.height = 1080;
        context.init(session.scene());
        context.set_scene_changes(vorn_gpu_changes(session.scene()));
    }
    ~Frame() {
        context.exit(session.scene());
        vorn_optix_test::setLibrary(nullptr);
        cuda_sim::reset();
    }
};

void BM_PrepareFrameUnchangedScene(benchmark::State& state) {
    Frame f;
    if (f.context.status() != 1) {
        state.SkipWithError("no simulated device");
        return;
    }
    f.context.render(f.session.scene(), 1, 0, -1);
    int sample = 2;
    for (auto _ : state) f.context.prepare_frame(f.session.scene(), sample++, 0, -1);
}
BENCHMARK(BM_PrepareFrameUnchangedScene)->Unit(benchmark::kMicrosecond);

void BM_ReadFrameImageFullHd(benchmark::State& state) {
    Frame f;
    if (f.context.status() != 1) {
        state.SkipWithError("no simulated device");
        return;
    }
    f.context.render(f.session.scene(), 1, 0, -1);
    std::vector<float> image(4 + size_t(1920) * 1080 * 4);
    *reinterpret_cast<vornGPU_image_header*>(image.data()) = {0, 0, 1920, 1080};
    for (auto _ : state) {
        f.context.read_frame_image(f.session.scene(), image.data());
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_ReadFrameImageFullHd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
