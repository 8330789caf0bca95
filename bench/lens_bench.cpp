// Camera rays through the lenses of the lens plug-in. Each lens runs once for every camera ray,
// right after the pinhole ray is made: compare its cost with that set-up (BM_Pinhole).

#include <benchmark/benchmark.h>

#include "dof_lens.h"
#include "panorama_lens.h"
#include "vorn/camera.h"
#include "vorn/random.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

constexpr int kWidth = 512, kHeight = 256;

void set_view(vorn_test::Session& s) {
    s.scene()->options.width = kWidth;
    s.scene()->options.height = kHeight;
    vornCamera cam;
    cam.position = {0, 0, 0};
    cam.direction = {0, 0, -1};
    cam.up = {0, 1, 0};
    vorn_camera_add(s.scene(), &cam, true);
}

void BM_Pinhole(benchmark::State& state) {
    vorn_test::Session s;
    set_view(s);
    vornRay ray;
    ray.scene = s.scene();
    int i = 0;
    for (auto _ : state) {
        const int x = i % kWidth, y = (i / kWidth) % kHeight;
        benchmark::DoNotOptimize(vorn_make_primary_ray(s.scene(), ray, x, y, 0.25, 0.75, nullptr));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pinhole);

template <class Lens>
void run(benchmark::State& state, Lens& lens, vorn_test::Session& s) {
    vornRandom random;
    random.seed(1);
    vornRay in, out;
    in.scene = s.scene();
    in.random = &random;
    in.direction = {0.1, 0.2, -1};
    in.direction.normalize();
    vornColor w;
    int i = 0;
    for (auto _ : state) {
        in.pixel_x = i % kWidth;
        in.pixel_y = (i / kWidth) % kHeight;
        in.pixel_dx = 0.25f;
        in.pixel_dy = 0.75f;
        out.origin = in.origin;
        benchmark::DoNotOptimize(lens.lens_ray(w, in, out));
        benchmark::DoNotOptimize(out.direction);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Layout 0, 1 or 2; stereo side by side when the second argument is 1.
void BM_Panorama(benchmark::State& state) {
    vorn_test::Session s;
    set_view(s);
    vorn::lens::PanoramaLens lens;
    lens.panorama_type = static_cast<int32_t>(state.range(0));
    lens.stereo = static_cast<int32_t>(state.range(1));
    lens.stereo_type = 1;
    lens.frame_setup(s.scene());
    run(state, lens, s);
}
BENCHMARK(BM_Panorama)->ArgsProduct({{0, 1, 2}, {0, 1}});

// Disk aperture (0 blades) and a hexagon.
void BM_DepthOfField(benchmark::State& state) {
    vorn_test::Session s;
    set_view(s);
    vorn::lens::DofLens lens;
    lens.state.blades = static_cast<int32_t>(state.range(0));
    lens.frame_setup(s.scene());
    run(state, lens, s);
}
BENCHMARK(BM_DepthOfField)->Arg(0)->Arg(6);

}  // namespace

BENCHMARK_MAIN();
