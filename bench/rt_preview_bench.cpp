// Material previews per second at 128 x 128: on the preview sphere (four samples a pixel) and in a
// material-ball scene (sixteen samples a pixel), rendered with the session's own preview.

#include <benchmark/benchmark.h>

#include <vector>

#include "preview_scenes.h"
#include "solmere_test_paths.h"
#include "sphere_renderer.h"

namespace {

// Measures how many small material previews the session's renderer makes, on a sphere and in a
// ball scene. Both benchmarks share one test scene, built on first use and kept until the program
// ends, and skip themselves if it isn't ready. Each then calls begin, many renders and end on its
// own renderer, with begin and end outside the timed loop.
rt_test::BallScene& scene() {
    static rt_test::BallScene s(SOLMERE_BIN_DIR "/obrant");
    return s;
}

void BM_SpherePreview128(benchmark::State& state) {
    rt_test::BallScene& b = scene();
    if (!b.ready) {
        state.SkipWithError("no preview scene");
        return;
    }
    sphere_renderer r;
    r.sphere_begin(b.scene, 0);
    sphere_render_settings s;
    s.width = s.height = 128;
    // Four bytes a pixel, 65,536 in all, reused by each render.
    std::vector<uint8_t> px(128 * 128 * 4);
    for (auto _ : state) {
        r.render(b.scene, b.material, s, px.data());
        benchmark::DoNotOptimize(px.data());
    }
    r.end(b.scene, nullptr);
    // A rate counter is divided by the measured time: 200 previews in 2 seconds are reported as
    // 100.
    state.counters["previews_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpherePreview128)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BallPreview128(benchmark::State& state) {
    rt_test::BallScene& b = scene();
    if (!b.ready) {
        state.SkipWithError("no preview scene");
        return;
    }
    sphere_renderer r;
    material_scene_settings settings;
    // The sample count goes in with ball_begin, not with the individual render, so it must be set
    // before that call.
    settings.samples = 16;
    // Can fail, in which case nothing may be rendered and the benchmark ends here.
    if (!r.ball_begin(b.scene, settings)) {
        state.SkipWithError("no ball material");
        return;
    }
    sphere_render_settings s;
    s.width = s.height = 128;
    std::vector<uint8_t> px(128 * 128 * 4);
    for (auto _ : state) {
        r.render(b.scene, b.material, s, px.data());
        benchmark::DoNotOptimize(px.data());
    }
    r.end(b.scene, nullptr);
    state.counters["previews_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BallPreview128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
