// The pattern texture nodes through the core: "vorntextures2.so" loaded into a core session, each
// node made and set up by the core, then `shade` and `bump` per sample through vorn_call_shader
// and vorn_call_bump_shader at random hits on 100 turned and moved objects (one thread and all
// threads, warm object caches), the Worley set-up (its 4096-sample range measurement) and the
// generation of the wavelet noise tile (128^3, one core).

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "geometry/fibre_lobes.h"
#include "patterns/wavelet_noise.h"
#include "texture_nodes_bench_files.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/material.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

namespace {

vorn_test::Session& session() {
    static vorn_test::Session s({"vorntextures2.so"});
    return s;
}

// 100 objects, each turned and moved, with a ray per hit point.
struct Hits {
    std::vector<vornObject> objects;
    std::vector<vornRay> rays;
    Hits() : objects(100), rays(4096) {
        for (int i = 0; i < 100; ++i) {
            objects[i].id = i;
            objects[i].transform.rotate_deg(0, 0, i * 3.6);
            objects[i].transform.translate(i * 0.1, -i * 0.05, 1.0);
        }
        uint32_t s = 99u;
        for (vornRay& r : rays) {
            s = s * 1664525u + 1013904223u;
            r.scene = session().scene();
            r.hit = true;
            r.hit_object = &objects[s % 100];
            r.hit_point = {(s >> 8) * 1e-6, (s >> 12) * 1e-5, (s & 0xff) * 0.01};
            r.normal = r.geometric_normal = {0.3, 0.5, 0.81};
            r.type = VORN_RAY_DIFFUSE;
            r.footprint_width = 0.001f;
            r.hit_distance = 1.0;
        }
    }
};

Hits& hits() {
    static Hits h;
    return h;
}

using Setter = std::function<void(vornScene_api&)>;

void setFloat(vornScene_api& api, const char* name, float v) {
    api.parameter(name, VORN_TYPE_FLOAT, &v);
}

// Two 64 x 64 RGBA pictures in the scene's image database for the texture bomb: "bomb_a" a
// gradient, "bomb_b" its mirror with a round alpha.
void bombImages() {
    static const bool made = [] {
        for (int k = 0; k < 2; ++k) {
            vornImage* image = vorn_image_create_rgba_float(64, 64);
            auto* px = static_cast<float*>(image->data);
            for (int j = 0; j < 64; ++j)
                for (int i = 0; i < 64; ++i) {
                    float* c = px + 4 * (64 * j + i);
                    const float x = (k ? 63 - i : i) / 63.0f, y = j / 63.0f;
                    c[0] = x, c[1] = y, c[2] = 1.0f - x * y;
                    c[3] =
                        k ? ((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) < 0.25f ? 1.0f : 0.0f) : 1.0f;
                }
            vorn_image_db_add(session().scene(), k ? "bomb_b" : "bomb_a", image);
        }
        return true;
    }();
    (void)made;
}

void setBomb(vornScene_api& api, bool voronoi) {
    bombImages();
    const char* names[] = {"bomb_a", "bomb_b"};
    const vornPacked_array list{names, 2};
    api.parameter("textures", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &list);
    const int on = voronoi ? 1 : 0;
    api.parameter("voronoi", VORN_TYPE_BOOL, &on);
    setFloat(api, "scale", 0.5f);
}

// A node of the type made by the core, with the parameters `set` gives, set up and warm.
vornShader* makeNode(const char* type, const Setter& set) {
    vornScene_api& api = session().api();
    if (!api.shader_begin(0, type)) {
        api.shader_end();
        return nullptr;
    }
    if (set) set(api);
    vornShader* node = api.shader_current();
    api.shader_end();
    vornRay init;
    init.scene = session().scene();
    vorn_call_init_shader(&init, node);
    for (vornRay& r : hits().rays) {
        vornColor_rgba c;  // room for the RGBA nodes
        vorn_call_shader(&r, node, reinterpret_cast<vornColor*>(&c));
    }
    return node;
}

// One node per case, made on first use (by one thread).
vornShader* node(const std::string& name, const char* type, const Setter& set) {
    static std::mutex lock;
    static std::map<std::string, vornShader*> made;
    std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(name);
    if (it == made.end()) it = made.emplace(name, makeNode(type, set)).first;
    return it->second;
}

struct Case {
    const char* name;
    const char* type;
    Setter set;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"worley", "vorn_worley", [](vornScene_api& api) { setFloat(api, "scale", 0.5f); }},
        {"voronoi", "vorn_voronoi", [](vornScene_api& api) { setFloat(api, "scale", 0.5f); }},
        {"checker", "vorn_checker", {}},
        {"wood", "vorn_wood", [](vornScene_api& api) { setFloat(api, "scale", 0.5f); }},
        {"wood2 without knots", "vorn_wood2",
         [](vornScene_api& api) {
             setFloat(api, "scale", 0.5f);
             setFloat(api, "knot_density", 0.0f);
         }},
        {"wood2 with knots", "vorn_wood2",
         [](vornScene_api& api) {
             setFloat(api, "scale", 0.5f);
             setFloat(api, "knot_density", 0.5f);
         }},
        {"brushed", "vorn_brushed", {}},
        {"brushed2", "vorn_brushed2", {}},
        {"carbon", "vorn_carbon", {}},
        {"carbon2", "vorn_carbon2", {}},
        {"weave", "vorn_weave", {}},
        {"weave2", "vorn_weave2", {}},
        {"wavelet noise", "vorn_wavelet_noise", {}},
        // Texture space [0, 50] x [-25, 25] x [0, 50] is the volume: most hits fall inside.
        {"volume", "vorn_volume",
         [](vornScene_api& api) {
             static const std::string file = texture_bench::volumeFile();
             const char* name = file.c_str();
             api.parameter("texture", VORN_TYPE_STRING, &name);
             setFloat(api, "scale", 50.0f);
         }},
        {"texture bomb patches", "vorn_texture_bomb", [](vornScene_api& api) { setBomb(api, false); }},
        {"texture bomb voronoi", "vorn_texture_bomb", [](vornScene_api& api) { setBomb(api, true); }},
    };
    return c;
}

void BM_Shade(benchmark::State& state) {
    const Case& c = cases()[state.range(0)];
    vornShader* n = node(c.name, c.type, c.set);
    if (!n) {
        state.SkipWithError("no such node");
        return;
    }
    std::vector<vornRay> rays = hits().rays;  // each thread its own rays
    for (vornRay& r : rays) r.thread_id = state.thread_index();
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        vornColor_rgba out;
        vorn_call_shader(&rays[i++ & 4095], n, reinterpret_cast<vornColor*>(&out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(c.name);
}

void BM_Bump(benchmark::State& state) {
    const Case& c = cases()[state.range(0)];
    vornShader* n = node(c.name, c.type, c.set);
    if (!n) {
        state.SkipWithError("no such node");
        return;
    }
    std::vector<vornRay> rays = hits().rays;
    for (vornRay& r : rays) r.thread_id = state.thread_index();
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        vornVectorf out;
        vorn_call_bump_shader(out, rays[i++ & 4095], n);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(c.name);
}

// The core initialises a node once; a re-initialisation is the node's exit and init.
void BM_WorleyInit(benchmark::State& state) {
    vornShader* n = node("worley init", "vorn_worley", cases()[0].set);
    vornRay init;
    init.scene = session().scene();
    for (auto _ : state) benchmark::DoNotOptimize(vorn_reinitialize_shader(&init, n));
}

void BM_WaveletTile(benchmark::State& state) {
    for (auto _ : state) {
        vorn::tex::WaveletNoiseTile tile(20150506u, 128);
        benchmark::DoNotOptimize(tile.values);
    }
}

// The flakes of a closed 1 m cube at the defaults: 50,000 candidates, up to six probe rays each
// through the core's geometry-shader run, and the square mesh handed over.
vornMaterial* flakesCube() {
    static vornMaterial* material = [] {
        vornScene_api& api = session().api();
        api.shader_begin(0, "vorn_flakes");
        vornShader* flakes = api.shader_current();
        api.shader_end();
        api.material_begin("bench flakes", false);
        api.material_shader(6, flakes);
        api.material_end();
        api.object_begin("bench cube", true);
        api.geometry_begin("triangles");
        vornVectorf v[8];
        for (int i = 0; i < 8; ++i) v[i] = {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
        const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        int32_t idx[36];
        for (int f = 0; f < 6; ++f) {
            const int32_t t[6] = {faces[f][0], faces[f][1], faces[f][2],
                                  faces[f][0], faces[f][2], faces[f][3]};
            for (int k = 0; k < 6; ++k) idx[6 * f + k] = t[k];
        }
        const vornPacked_array pv{v, 8}, pi{idx, 36};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.material_use("bench flakes");
        api.object_end();
        return vorn_material_find(session().scene(), "bench flakes");
    }();
    return material;
}

void BM_FlakesGeneration(benchmark::State& state) {
    vornMaterial* material = flakesCube();
    if (!material) {
        state.SkipWithError("no flakes material");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vorn_execute_geometry_shader(session().scene(), material));
}

// The fuzz of a 1 m x 1 m quad (density 300, length 0.02, four segments: about 90,000 fibres)
// through the core's geometry-shader run. Without a registered curve geometry the core takes no
// curves: the figure is the generation.
vornMaterial* fuzzQuad() {
    static vornMaterial* material = [] {
        vornScene_api& api = session().api();
        api.shader_begin(0, "vorn_fuzz");
        setFloat(api, "density", 300.0f);
        setFloat(api, "length", 0.02f);
        setFloat(api, "segments", 4.0f);
        vornShader* fuzz = api.shader_current();
        api.shader_end();
        api.material_begin("bench fuzz", false);
        api.material_shader(6, fuzz);
        api.material_end();
        api.object_begin("bench quad", true);
        api.geometry_begin("triangles");
        const vornVectorf v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
        const vornPacked_array pv{v, 4}, pi{idx, 6};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.material_use("bench fuzz");
        api.object_end();
        return vorn_material_find(session().scene(), "bench fuzz");
    }();
    return material;
}

void BM_FuzzGeneration(benchmark::State& state) {
    vornMaterial* material = fuzzQuad();
    if (!material) {
        state.SkipWithError("no fuzz material");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vorn_execute_geometry_shader(session().scene(), material));
}

// One sample and one evaluation of a fibre lobe.
template <class Lobe>
void lobeLoop(benchmark::State& state, Lobe& lobe) {
    uint32_t s = 1u;
    for (auto _ : state) {
        s = s * 1664525u + 1013904223u;
        const float xi1 = (s >> 8) * (1.0f / 16777216.0f);
        const float xi2 = ((s * 747796405u) >> 8) * (1.0f / 16777216.0f);
        vornColor w;
        vornRay out;
        lobe.sampleWith(xi1, xi2, w, out);
        vornDirection_record d;
        d.direction = -out.direction;
        vornColor v;
        benchmark::DoNotOptimize(lobe.evaluate(v, d));
        benchmark::DoNotOptimize(w);
    }
}

vornRay fibreHit() {
    vornRay ray;
    ray.direction = {0.3, 0.9, -0.3};
    ray.normal = ray.geometric_normal = {0, -1, 0};
    return ray;
}

void BM_FibreReflection(benchmark::State& state) {
    vorn::tex::FibreReflectionSampler lobe(fibreHit(), {0, 0, 1}, {0.8f, 0.6f, 0.4f}, 0.15f, 1.0f / 1.5f);
    lobeLoop(state, lobe);
}

void BM_FibreTransmission(benchmark::State& state) {
    vorn::tex::FibreTransmissionSampler lobe(fibreHit(), {0, 0, 1}, {0.8f, 0.6f, 0.4f}, 0.15f, 0.3f,
                                             1.0f / 1.5f);
    lobeLoop(state, lobe);
}

void caseRange(benchmark::internal::Benchmark* b) {
    for (int k = 0; k < static_cast<int>(cases().size()); ++k) b->Arg(k);
}

BENCHMARK(BM_Shade)->Apply(caseRange);
BENCHMARK(BM_Shade)->Apply(caseRange)->ThreadPerCpu();
BENCHMARK(BM_Bump)->Apply(caseRange);
BENCHMARK(BM_Bump)->Apply(caseRange)->ThreadPerCpu();
BENCHMARK(BM_WorleyInit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveletTile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlakesGeneration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzGeneration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibreReflection);
BENCHMARK(BM_FibreTransmission);

}  // namespace

BENCHMARK_MAIN();
