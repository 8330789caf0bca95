// Texture evaluation: colours and bumps per second of each solid texture at random hits (one
// thread and all cores, warm object cache), and the object-cache lookup alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "mapping/texture_space.h"
#include "patterns/smoky.h"
#include "patterns/solid_noise.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"

namespace {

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
            r.hit_object = &objects[s % 100];
            r.hit_point = {(s >> 8) * 1e-6, (s >> 12) * 1e-5, (s & 0xff) * 0.01};
        }
    }
};

Hits& hits() {
    static Hits h;
    return h;
}

template <class T>
T& texture() {
    static T* t = [] {
        auto* tex = new T();
        tex->texture_space = 1;
        vornRay ray;
        tex->init(ray);
        for (vornRay& r : hits().rays) {
            vornColor c;
            tex->evaluate(c, r);  // warm the cache
        }
        return tex;
    }();
    return *t;
}

template <class T>
void BM_Evaluate(benchmark::State& state) {
    T& tex = texture<T>();
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        vornColor c;
        tex.evaluate(c, hits().rays[i++ & 4095]);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class T>
void BM_Bump(benchmark::State& state) {
    T& tex = texture<T>();
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        vornVectorf b;
        tex.bump(b, hits().rays[i++ & 4095]);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CacheLookup(benchmark::State& state) {
    static vorn::tex::ModelProjector cache(nullptr, vornMatrix{});
    for (vornObject& o : hits().objects) cache.lookup(&o);
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&cache.lookup(&hits().objects[i++ % 100]));
    }
    state.SetItemsProcessed(state.iterations());
}

#define TEXTURE_BENCH(T)                                               \
    BENCHMARK_TEMPLATE(BM_Evaluate, T)->Threads(1)->UseRealTime();     \
    BENCHMARK_TEMPLATE(BM_Evaluate, T)->ThreadPerCpu()->UseRealTime(); \
    BENCHMARK_TEMPLATE(BM_Bump, T)->Threads(1)->UseRealTime();         \
    BENCHMARK_TEMPLATE(BM_Bump, T)->ThreadPerCpu()->UseRealTime();

TEXTURE_BENCH(vorn::tex::Granite)
TEXTURE_BENCH(vorn::tex::Leather)
TEXTURE_BENCH(vorn::tex::Marble)
TEXTURE_BENCH(vorn::tex::Noise)
TEXTURE_BENCH(vorn::tex::Smoky)
BENCHMARK(BM_CacheLookup)->Threads(1)->UseRealTime();
BENCHMARK(BM_CacheLookup)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
