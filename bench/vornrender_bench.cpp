// Ray throughput of the renderer core on a room-sized scene: a 6 x 4 x 3 m room with a window
// pane and furniture, about 50,000 triangles, traced on all cores.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/ray_thread.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::material;
using vorn_test::quad;

struct Room {
    vornCore* core = vorn_init();
    vornRender* render = vorn_get_render(core);
    int triangles = 0;

    Room() {
        render->init(VORN_INIT_FLAGS, nullptr);
        vornScene* scene = render->scene();
        vornScene_api& api = *render->scene_api();
        render->load_plugin("vornbsdf.so");
        material(api, "wall", "vorn_diffuse", "diffuse", vornColor(0.6f));
        material(api, "floor", "vorn_diffuse", "diffuse", vornColor(0.3f));
        material(api, "furniture", "vorn_plastic", "diffuse", vornColor(0.4f));
        material(api, "glass", "vorn_thin_glass", "transmittance", vornColor(0.8f));
        const float W = 6, D = 4, H = 3;
        quad(api, "floor", "floor", {0, 0, 0}, {W, 0, 0}, {W, D, 0}, {0, D, 0});
        quad(api, "ceiling", "wall", {0, 0, H}, {W, 0, H}, {W, D, H}, {0, D, H});
        quad(api, "north", "wall", {0, D, 0}, {W, D, 0}, {W, D, H}, {0, D, H});
        quad(api, "west", "wall", {0, 0, 0}, {0, D, 0}, {0, D, H}, {0, 0, H});
        quad(api, "east", "wall", {W, 0, 0}, {W, D, 0}, {W, D, H}, {W, 0, H});
        quad(api, "south_low", "wall", {0, 0, 0}, {W, 0, 0}, {W, 0, 0.9f}, {0, 0, 0.9f});
        quad(api, "south_high", "wall", {0, 0, 2.2f}, {W, 0, 2.2f}, {W, 0, H}, {0, 0, H});
        quad(api, "window", "glass", {1, 0, 0.9f}, {5, 0, 0.9f}, {5, 0, 2.2f}, {1, 0, 2.2f});
        triangles = 16;
        // Furniture: tessellated spheres (2,304 triangles each).
        for (int i = 0; i < 21; ++i) {
            api.object_begin("item", true);
            api.geometry_begin("sphere");
            const vornVector c{0.6 + 0.8 * (i % 7), 0.7 + 1.2 * (i / 7), 0.35};
            const float r = 0.3f;
            api.parameter("center", VORN_TYPE_VECTOR, &c);
            api.parameter("radius", VORN_TYPE_FLOAT, &r);
            api.geometry_end();
            api.material_use("furniture");
            api.object_end();
            triangles += 24 * 48 * 2;
        }
        api.shader_begin(0, "vorn_envmap");
        const vornColor sky(1.0f);
        api.parameter("color", VORN_TYPE_COLOR, &sky);
        vornShader* env = api.shader_current();
        api.shader_end();
        api.camera_begin("inside");
        const vornVector pos{3, 3.5, 1.6}, dir{0, -1, -0.1}, up{0, 0, 1};
        api.parameter("position", VORN_TYPE_VECTOR, &pos);
        api.parameter("direction", VORN_TYPE_VECTOR, &dir);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
        api.camera_end();
        api.image_begin();
        const int32_t w = 160, h = 100, samples = 1;
        api.parameter("width", VORN_TYPE_INT, &w);
        api.parameter("height", VORN_TYPE_INT, &h);
        api.parameter("samples", VORN_TYPE_INT, &samples);
        api.image_end();
        api.end_scene();
        render->setup(VORN_SETUP_ALL);
        (void)scene;
    }
    ~Room() {
        render->exit(VORN_EXIT_ALL);
        vorn_free_render(render);
        vorn_exit(core);
    }
};

Room& room() {
    static Room r;
    return r;
}

// Each worker traces closest-hit rays from random points in the room in random directions.
class Tracer : public vornRay_thread {
public:
    explicit Tracer(long rays) : rays_(rays) {}
    void run(vornRay& ray, int index) override {
        ray.reset_samples(1234 + index);
        long hits = 0;
        for (long i = 0; i < rays_; ++i) {
            ray.origin = {0.1 + 5.8 * ray.uniform(), 0.1 + 3.8 * ray.uniform(), 0.1 + 2.8 * ray.uniform()};
            const double z = 2.0 * ray.uniform() - 1.0, phi = 2.0 * M_PI * ray.uniform();
            const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
            ray.direction = {r * std::cos(phi), r * std::sin(phi), z};
            ray.min_distance = 1e-5;
            ray.max_distance = 1e20;
            hits += ray.intersect();
        }
        total_hits += hits;
    }
    std::atomic<long> total_hits{0};

private:
    long rays_;
};

void BM_ClosestHitRays(benchmark::State& state) {
    Room& r = room();
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const long per_thread = 200000;
    for (auto _ : state) {
        Tracer t(per_thread);
        t.start_threads(*r.render->scene(), threads);
        t.wait_for_threads();
        benchmark::DoNotOptimize(t.total_hits.load());
    }
    state.counters["rays_per_second"] =
        benchmark::Counter(double(per_thread) * threads * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["triangles"] = r.triangles;
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ClosestHitRays)->Unit(benchmark::kMillisecond)->UseRealTime();

// One progressive pass of path-traced camera samples (160 x 100 pixels).
void BM_PathTracedPass(benchmark::State& state) {
    Room& r = room();
    vornScene* scene = r.render->scene();
    for (auto _ : state) {
        vornImage_sampler* s = vorn_get_image_sampler(scene);
        s->init(*scene);
        r.render->render();
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(160.0 * 100.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathTracedPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small image (60 x 40 pixels, as a plan view of a room may be) with the 256-pixel blocks the
// program asks for, on one thread and on 16: the second should be many times faster.
void BM_SmallImagePass(benchmark::State& state) {
    Room& r = room();
    vornScene* scene = r.render->scene();
    vornOptions& o = scene->options;
    const vornOptions kept = o;
    o.width = 60;
    o.height = 40;
    o.block_size = 256;
    o.threads = static_cast<int32_t>(state.range(0));
    vornImage_sampler* s = vorn_get_image_sampler(scene);
    for (auto _ : state) {
        s->init(*scene);
        r.render->render();
    }
    o = kept;
    s->init(*scene);
    state.counters["samples_per_second"] =
        benchmark::Counter(60.0 * 40.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallImagePass)
    ->Arg(1)
    ->Arg(16)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    vorn_set_verbosity(VORN_MSG_WARNING);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
