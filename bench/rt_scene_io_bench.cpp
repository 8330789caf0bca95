// Scene files of a real-time session: saving and opening a room of 48,400 triangles in text and
// in binary form.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rt_scene_save.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "solmere_test_paths.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

// Measures saving and opening a scene file in two forms. One room, built through the scene API on
// first use, is shared by both benchmarks, and its destructor closes the session and removes the
// files. Saving writes that room again and again to the same path. Opening first saves the file
// itself, so it doesn't depend on the other benchmark having run, and then reads it into a new
// session in each iteration.
vornRT_api* new_session() {
    vornRT_api* s = vorn_rt_api_init();
    vornRT_init_options o;
    o.application_path = SOLMERE_BIN_DIR "/obrant";
    o.verbosity = 0;
    o.skip_environment_checks = 1;
    s->init(o);
    static_cast<rt_session*>(s)->render_object()->load_plugin("vornbsdf.so");
    return s;
}

// One face of the room as a grid of nu x nv cells, two triangles each.
void grid(vornScene_api& api, const char* name, vornVectorf origin, vornVectorf u, vornVectorf v, int nu,
          int nv) {
    // Neighbouring cells share their corners: 55 x 110 cells need 56 x 111 = 6,216 vertices.
    std::vector<vornVectorf> vertices;
    std::vector<int32_t> triangles;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            // Both loops include their upper bound, so a and b reach exactly 1 and the face ends
            // at origin + u + v, where it meets its neighbours.
            const float a = float(i) / nu, b = float(j) / nv;
            vertices.push_back(
                {origin.x + a * u.x + b * v.x, origin.y + a * u.y + b * v.y, origin.z + a * u.z + b * v.z});
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // Index of the cell's first corner; a row holds nu + 1 vertices. With nu = 55, i = 1
            // and j = 1, k is 57 and the triangles are 57, 58, 114 and 57, 114, 113.
            const int k = j * (nu + 1) + i;
            triangles.insert(triangles.end(), {k, k + 1, k + nu + 2, k, k + nu + 2, k + nu + 1});
        }
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{vertices.data(), static_cast<int64_t>(vertices.size())};
    // The count is that of the indices, six a cell, and not of the triangles: 36,300 for the
    // floor. The arrays only point into the vectors, which live until grid returns.
    const vornPacked_array pt{triangles.data(), static_cast<int64_t>(triangles.size())};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pt);
    api.geometry_end();
    api.material_use("wall");
    api.object_end();
}

// The room: floor and ceiling of 55 x 110 cells, four walls of 55 x 55: 48,400 triangles.
struct Room {
    // Initialised before the constructor's body, which already needs the session.
    vornRT_api* session = new_session();
    std::string text_path, binary_path;
    Room() {
        rt_session& s = *static_cast<rt_session*>(session);
        vornScene_api& api = *s.render_object()->scene_api();
        // Defined ahead of the faces, as each of them refers to it by the name "wall".
        vorn_test::material(api, "wall", "vorn_plastic", "diffuse", vornColor(0.6f));
        grid(api, "floor", {0, 0, 0}, {5, 0, 0}, {0, 10, 0}, 55, 110);
        grid(api, "ceiling", {0, 0, 3}, {5, 0, 0}, {0, 10, 0}, 55, 110);
        grid(api, "south", {0, 0, 0}, {5, 0, 0}, {0, 0, 3}, 55, 55);
        grid(api, "north", {0, 10, 0}, {5, 0, 0}, {0, 0, 3}, 55, 55);
        grid(api, "west", {0, 0, 0}, {0, 10, 0}, {0, 0, 3}, 55, 55);
        grid(api, "east", {5, 0, 0}, {0, 10, 0}, {0, 0, 3}, 55, 55);
        api.end_scene();
        // The process id keeps runs at the same time from overwriting each other's files.
        const std::string base = "/tmp/rt_scene_io_bench_" + std::to_string(::getpid());
        text_path = base + ".mzl";
        binary_path = base + ".mzb";
    }
    ~Room() {
        vorn_rt_api_exit(session);
        std::remove(text_path.c_str());
        std::remove(binary_path.c_str());
    }
    bool save(bool text) {
        rt_session& s = *static_cast<rt_session*>(session);
        // The path and the flag are chosen by the same argument, so that the form written always
        // matches the file's ending.
        return rt_save::scene_save(*s.state(), s.scene_get(), text ? text_path.c_str() : binary_path.c_str(),
                                   nullptr, nullptr, text ? 0x1000 : 0, nullptr, nullptr);
    }
};

Room& room() {
    static Room r;
    return r;
}

void BM_SaveRoom(benchmark::State& state) {
    // Argument 1 selects the text form and 0 the binary one; the label shows which in the report.
    const bool text = state.range(0) != 0;
    for (auto _ : state)
        if (!room().save(text)) state.SkipWithError("save failed");
    state.SetLabel(text ? "text" : "binary");
}
BENCHMARK(BM_SaveRoom)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OpenRoom(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    // Written once before the loop, so the save isn't part of the opening time.
    if (!room().save(text)) state.SkipWithError("save failed");
    const std::string path = text ? room().text_path : room().binary_path;
    for (auto _ : state) {
        // Creating and closing the session is kept off the clock, leaving only scene_open in the
        // time. A new session for each iteration means that the file is never opened on top of a
        // scene loaded before.
        state.PauseTiming();
        vornRT_api* s = new_session();
        state.ResumeTiming();
        if (s->scene_open(path.c_str()) != 0) state.SkipWithError("open failed");
        state.PauseTiming();
        vorn_rt_api_exit(s);
        state.ResumeTiming();
    }
    state.SetLabel(text ? "text" : "binary");
}
BENCHMARK(BM_OpenRoom)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
