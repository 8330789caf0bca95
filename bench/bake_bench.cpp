// Baking: the triangle lookup of a UV-mapped mesh of 200,000 triangles at one megapixel (build
// time, lookups per second), texels per second of the occlusion and direct-light evaluators on
// all render threads, and whole bakes through the baker (direct light, occlusion, surface
// attributes, mask and the material's diffuse colour, saved as EXR files): the 200,000-triangle
// mesh at one megapixel and the 2 m square at 512 x 512.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tests/plugins/bakery/bake_scenes.h"
#include "bake_target.h"
#include "baker.h"
#include "evaluators.h"
#include "illum_module.h"
#include "texel_sampler.h"
#include "triangle_lookup.h"
#include "uv_mesh.h"
#include "vorn/messages.h"
#include "vorn/ray_thread.h"
#include "vorn/threads.h"

namespace {

using namespace vorn::bake;

// A 317 x 317 grid of quads in the unit UV square: 200,978 triangles.
struct UvGrid {
    static constexpr int kQuads = 317;
    std::vector<float> uvs;
    std::vector<uint32_t> tris;
    UvGrid() {
        const int n = kQuads + 1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) uvs.push_back(float(i) / kQuads), uvs.push_back(float(j) / kQuads);
        for (int j = 0; j < kQuads; ++j)
            for (int i = 0; i < kQuads; ++i) {
                const uint32_t a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
                tris.insert(tris.end(), {a, b, c, a, c, d});
            }
    }
};

constexpr int kCells = 500;  // floor(sqrt(1000 x 1000) / 2)

void BM_LookupBuild(benchmark::State& state) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    UvGrid g;
    for (auto _ : state) {
        TriangleLookup lookup(kCells, 0, 0, 1, 1, 1.5f / 1000);
        lookup.add_mesh(1, g.tris.data(), uint32_t(g.tris.size() / 3), g.uvs.data(), g.uvs.size(), 2);
        benchmark::DoNotOptimize(lookup.inserted());
    }
    state.counters["triangles"] = double(g.tris.size() / 3);
}
BENCHMARK(BM_LookupBuild)->Unit(benchmark::kMillisecond);

void BM_LookupQuery(benchmark::State& state) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    UvGrid g;
    TriangleLookup lookup(kCells, 0, 0, 1, 1, 1.5f / 1000);
    lookup.add_mesh(1, g.tris.data(), uint32_t(g.tris.size() / 3), g.uvs.data(), g.uvs.size(), 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> q(2 * 4096);
    for (float& x : q) x = d(rng);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        LookupHit hit;
        hit.distance = std::numeric_limits<float>::infinity();
        found += lookup.find(&q[2 * (i++ & 4095)], hit);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LookupQuery);

// Texel centres in image order, as the tiles ask for them.
void BM_LookupQueryScanline(benchmark::State& state) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    UvGrid g;
    TriangleLookup lookup(kCells, 0, 0, 1, 1, 1.5f / 1000);
    lookup.add_mesh(1, g.tris.data(), uint32_t(g.tris.size() / 3), g.uvs.data(), g.uvs.size(), 2);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        LookupHit hit;
        hit.distance = std::numeric_limits<float>::infinity();
        const size_t t = i++ % 1000000;
        const float q[2] = {(float(t % 1000) + 0.5f) / 1000.0f, 1.0f - (float(t / 1000) + 0.5f) / 1000.0f};
        found += lookup.find(q, hit);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LookupQueryScanline);

struct Registry : ChannelRegistry {
    int32_t floats = 0;
    std::map<int32_t, int32_t> offsets;
    TextureId create_channel(int components, const char*) override {
        TextureId id = TextureId::create();
        offsets[id.value] = floats;
        floats += components;
        return id;
    }
    int32_t channel_offset(TextureId id) override { return offsets.count(id.value) ? offsets[id.value] : -1; }
    int32_t floats_per_texel() const override { return floats; }
};

// Every render thread takes rows of a 256 x 256 image of the lit square and evaluates each texel.
struct TexelRun : vornRay_thread {
    TexelSampler* sampler;
    Evaluator* evaluator;
    int floats;
    std::atomic<int> next_row{0};
    std::atomic<int64_t> texels{0};
    void run(vornRay& ray, int) override {
        std::vector<float> record(floats);
        vornBake_thread_data* td = vorn_bake_thread_data(ray);
        td->record = record.data();
        td->length = floats;
        for (int y; (y = next_row.fetch_add(1)) < sampler->height();)
            for (int x = 0; x < sampler->width(); ++x)
                if (sampler->setup_ray(ray, x, y, 1)) {
                    evaluator->evaluate(ray);
                    texels.fetch_add(1, std::memory_order_relaxed);
                }
        td->record = nullptr;
        td->length = 0;
    }
};

void texels_per_second(benchmark::State& state, bool occlusion) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    vorn_test::Session s{"vornbsdf.so"};
    vorn_test::grey(s.api(), "grey", 0.3f);
    bake_test::square(s.api(), "floor", "grey");
    bake_test::square(s.api(), "lid", "grey", 0.5, 0.5);
    bake_test::point_light(s.api(), {0, 0, 2}, 10.0f);
    bake_test::camera_above(s.api());
    s.api().end_scene();
    s.render->setup(VORN_SETUP_ALL);
    vornObject* floor = vorn_object_find(s.scene(), "floor");
    UvMesh uv(floor);
    TexelSampler sampler(&uv, floor, 256, 256, {}, 1.5f);
    sampler.build(s.scene());
    IllumModule module;
    module.init(*s.scene());
    Registry r;
    const TextureId id = r.create_channel(occlusion ? 1 : 3, "c");
    std::unique_ptr<Evaluator> e;
    if (occlusion)
        e = std::make_unique<OcclusionEvaluator>(id);
    else
        e = std::make_unique<IrradianceEvaluator>(id, false);
    e->bind(r);
    e->set_illum(&module);
    int64_t total = 0;
    for (auto _ : state) {
        TexelRun run;
        run.sampler = &sampler;
        run.evaluator = e.get();
        run.floats = r.floats;
        if (run.start_threads(*s.scene(), 0)) run.wait_for_threads();
        total += run.texels.load();
    }
    module.exit(*s.scene());
    state.SetItemsProcessed(total);
}

void BM_OcclusionTexels(benchmark::State& state) {
    texels_per_second(state, true);
}
void BM_DirectTexels(benchmark::State& state) {
    texels_per_second(state, false);
}
BENCHMARK(BM_OcclusionTexels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectTexels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UV grid as a 2 m square mesh at z = 0 (its UV coordinates mapped onto x and y).
void grid_object(vornScene_api& api, const char* name, const char* material) {
    UvGrid g;
    std::vector<vornVectorf> v;
    for (size_t i = 0; i < g.uvs.size(); i += 2)
        v.push_back({2.0f * g.uvs[i] - 1.0f, 2.0f * g.uvs[i + 1] - 1.0f, 0.0f});
    std::vector<int32_t> idx(g.tris.begin(), g.tris.end());
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    const vornPacked_array pv{v.data(), int64_t(v.size())}, pi{idx.data(), int64_t(idx.size())},
        pu{g.uvs.data(), int64_t(g.uvs.size() / 2)};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT2, &pu);
    api.geometry_end();
    api.material_use(material);
    api.object_end();
}

// One whole bake per iteration: prepare, size, run on all render threads, save every channel.
void whole_bake(benchmark::State& state, bool grid, double megapixels) {
    vorn_set_verbosity(VORN_MSG_ERROR);
    vorn_test::Session s{"vornbsdf.so", "vornbakery.so"};
    vorn_test::grey(s.api(), "grey", 0.3f);
    if (grid)
        grid_object(s.api(), "floor", "grey");
    else
        bake_test::square(s.api(), "floor", "grey");
    bake_test::point_light(s.api(), {0, 0, 2}, 10.0f);
    s.api().end_scene();
    s.render->setup(VORN_SETUP_ALL);
    s.scene()->options.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    auto* baker = static_cast<Baker*>(vorn_get_baker(s.scene()));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bake_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string base = (dir / "floor").string();
    int64_t texels = 0;
    double bake_seconds = 0.0, save_seconds = 0.0;
    for (auto _ : state) {
        baker->init(s.scene());
        vornBake_options o;
        o.flags = 0x10 | 0x40 | 0x80 | 0x1000;
        o.megapixels = megapixels;
        baker->set_options(o);
        auto* t = static_cast<BakeTarget*>(baker->add_target(vorn_object_find(s.scene(), "floor")));
        const double t0 = vorn_get_time();
        if (!t || t->prepare() != 2 || !t->allocate() || !baker->bake()) {
            state.SkipWithError("bake failed");
            break;
        }
        const double t1 = vorn_get_time();
        t->save_all(base.c_str(), "exr", nullptr);
        bake_seconds += t1 - t0;
        save_seconds += vorn_get_time() - t1;
        texels += int64_t(t->width()) * t->height();
        baker->exit();
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(texels);
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["bake_s"] = bake_seconds / n;
    state.counters["save_s"] = save_seconds / n;
}

void BM_WholeBakeMesh200k(benchmark::State& state) {
    whole_bake(state, true, 1.0);
}
void BM_WholeBakeSquare512(benchmark::State& state) {
    whole_bake(state, false, 0.262144);
}
BENCHMARK(BM_WholeBakeMesh200k)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WholeBakeSquare512)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
