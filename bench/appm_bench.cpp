// Photon passes of the "appm" module in a room lit by a uniform sky through a window: photon
// tracing alone, and whole progressive passes (photon pass plus one eye path per pixel).

#include <benchmark/benchmark.h>

#include "illum_module.h"
#include "photon_map_set.h"
#include "solmere_test_paths.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::quad;
constexpr auto diffuse = vorn_test::grey;

// A 6 x 4 x 3 m room with a 2 x 1.5 m window in its south wall and a table.
struct Room {
    vornCore* core = vorn_init();
    vornRender* render = vorn_get_render(core);
    vorn::appm::IllumModule* module = nullptr;

    Room() {
        vorn_set_verbosity(VORN_MSG_WARNING);
        render->init(VORN_INIT_FLAGS, nullptr);
        vorn_set_program_folder(SOLMERE_BIN_DIR);
        render->load_plugin("vornbsdf.so");
        render->load_plugin("vornObrant_dovuvuda.so");
        render->load_plugin("vornappm.so");
        vorn_set_program_folder(nullptr);
        vornScene_api& api = *render->scene_api();
        diffuse(api, "wall", 0.6f);
        diffuse(api, "floor", 0.3f);
        quad(api, "floor", "floor", {0, 0, 0}, {6, 0, 0}, {6, 4, 0}, {0, 4, 0});
        quad(api, "ceiling", "wall", {0, 0, 3}, {6, 0, 3}, {6, 4, 3}, {0, 4, 3});
        quad(api, "north", "wall", {0, 4, 0}, {6, 4, 0}, {6, 4, 3}, {0, 4, 3});
        quad(api, "west", "wall", {0, 0, 0}, {0, 4, 0}, {0, 4, 3}, {0, 0, 3});
        quad(api, "east", "wall", {6, 0, 0}, {6, 4, 0}, {6, 4, 3}, {6, 0, 3});
        // South wall around the window (x 2..4, z 0.9..2.4).
        quad(api, "south_l", "wall", {0, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 0, 3});
        quad(api, "south_r", "wall", {4, 0, 0}, {6, 0, 0}, {6, 0, 3}, {4, 0, 3});
        quad(api, "south_b", "wall", {2, 0, 0}, {4, 0, 0}, {4, 0, 0.9f}, {2, 0, 0.9f});
        quad(api, "south_t", "wall", {2, 0, 2.4f}, {4, 0, 2.4f}, {4, 0, 3}, {2, 0, 3});
        quad(api, "table", "wall", {2, 1.5f, 0.75f}, {4, 1.5f, 0.75f}, {4, 2.5f, 0.75f}, {2, 2.5f, 0.75f});
        api.shader_begin(0, "discretized_uniform_sky");
        vornShader* sky = api.shader_current();
        api.shader_end();
        api.camera_begin("inside");
        const vornVector position{3, 3.8, 1.6}, direction{0, -1, -0.3}, up{0, 0, 1};
        api.parameter("position", VORN_TYPE_VECTOR, &position);
        api.parameter("direction", VORN_TYPE_VECTOR, &direction);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
        api.camera_end();
        api.image_begin();
        const int32_t w = 128, h = 96, samples = 1 << 20, block = 16;
        api.parameter("width", VORN_TYPE_INT, &w);
        api.parameter("height", VORN_TYPE_INT, &h);
        api.parameter("samples", VORN_TYPE_INT, &samples);
        api.parameter("block size", VORN_TYPE_INT, &block);
        api.image_end();
        api.end_scene();
        render->setup(VORN_SETUP_ALL);
        vornScene* scene = render->scene();
        module = static_cast<vorn::appm::IllumModule*>(vorn_find_illum_api(scene, "appm"));
        if (!module) return;
        scene->illum = module;
        module->init(*scene);
        module->reset(*scene, 0);
        scene->options.clamp_level = 2;
    }
    ~Room() {
        render->exit(VORN_EXIT_ALL);
        vorn_free_render(render);
        vorn_exit(core);
    }
};

void BM_PhotonPass(benchmark::State& state) {
    Room room;
    if (!room.module) {
        state.SkipWithError("appm module missing");
        return;
    }
    vornScene* scene = room.render->scene();
    int64_t passes = 0;
    for (auto _ : state) {
        room.module->init_frame(*scene);
        ++passes;
    }
    const double paths = double(room.module->indirect_map->photons_per_pass()) * passes;
    state.counters["photons/s"] = benchmark::Counter(paths, benchmark::Counter::kIsRate);
    state.counters["passes/s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
    state.counters["stored/pass"] = double(room.module->indirect_map->main_store().built_count());
}
BENCHMARK(BM_PhotonPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPass(benchmark::State& state) {
    Room room;
    if (!room.module) {
        state.SkipWithError("appm module missing");
        return;
    }
    vornScene* scene = room.render->scene();
    vornImage_sampler* sampler = vorn_get_image_sampler(scene);
    int pass = 0;
    for (auto _ : state) sampler->render_frame(*scene, pass++, false);
    const double paths = double(room.module->indirect_map->photons_per_pass()) * pass;
    state.counters["photons/s"] = benchmark::Counter(paths, benchmark::Counter::kIsRate);
    state.counters["passes/s"] = benchmark::Counter(double(pass), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
