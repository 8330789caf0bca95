// vorn_animation_eval over a scene of 10,000 objects, each carrying a rotation about a pivot
// (its own centre) and a translation, through the real core and the animation plug-in.
// Items per second; an interactive frame needs the whole evaluation well under 10 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "vorn/animation.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

void build(vornScene_api& api, int count) {
    const vornVectorf v[4] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const vornPacked_array pv{v, 4}, pi{idx, 6};
    for (int k = 0; k < count; ++k) {
        const std::string name = "tile" + std::to_string(k);
        api.object_begin(name.c_str(), true);
        api.geometry_begin("triangles");
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.translate(k % 100, k / 100, 0);
        api.animation_begin("rotation", "turn");
        const int32_t axis = 2;
        const float duration = 4.0f;
        api.parameter("axis", VORN_TYPE_INT, &axis);
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        api.animation_end();
        api.animation_begin("translation", "lift");
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        api.animation_end();
        api.object_end();
    }
    api.end_scene();
}

void BM_AnimationEval(benchmark::State& state) {
    vorn_test::Session s({"vornanimation.so"});
    if (!s.loaded) {
        state.SkipWithError("vornanimation.so did not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    build(s.api(), count);
    double t = 0.0;
    for (auto _ : state) {
        vorn_animation_eval(s.scene(), t, 255);
        t += 0.01;
        if (t > 4.0) t = 0.0;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AnimationEval)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
