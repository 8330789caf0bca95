// vorn_animation_eval over a scene of 10,000 objects, each carrying a rotation about a pivot
// (its own centre) and a translation, through the real core and the animation plug-in.
// Items per second; an interactive frame needs the whole evaluation well under 10 ms. Then the
// later types: 10,000 objects each with one keyframed path of 8 keys, one fade or one VR turn;
// a keyframed camera of 16 keys; 1,000 shaders with a node animation inside their blocks; the
// keyframe spline alone and the colour animation shader of 8 stops per shading call.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "animation_shaders.h"
#include "keyframe_spline.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

// Each tile is two triangles over four shared corners, with both animations opened and closed
// inside its object block. end_scene comes once, after the last tile, and the caller evaluates
// only after that.
void build(vornScene_api& api, int count) {
    const vornVectorf v[4] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    // pv and pi hold pointers and counts, not copies, so v and idx have to stay alive while they
    // are passed. Every tile passes the same two arrays.
    const vornPacked_array pv{v, 4}, pi{idx, 6};
    for (int k = 0; k < count; ++k) {
        const std::string name = "tile" + std::to_string(k);
        api.object_begin(name.c_str(), true);
        api.geometry_begin("triangles");
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        // Integer division and remainder lay the tiles out in rows of 100: k = 1234 goes to (34,
        // 12). Tiles are 0.2 wide and one unit apart, so neighbours do not overlap.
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
        // SkipWithError only records the failure. The return is what keeps build from running on a
        // session without the plug-in.
        state.SkipWithError("vornanimation.so did not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    // The scene is built before the loop, so its cost stays out of the measured time.
    build(s.api(), count);
    double t = 0.0;
    for (auto _ : state) {
        vorn_animation_eval(s.scene(), t, 255);
        t += 0.01;
        // The clock wraps at 4.0, the duration given to both animations, so a long run sweeps the
        // same span again, about 400 evaluations per sweep.
        if (t > 4.0) t = 0.0;
    }
    // One item is one object, although each carries two animations.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AnimationEval)->Arg(10000)->Unit(benchmark::kMillisecond);

// Turns about z in degrees first, then moves. The two steps do not commute, so swapping them can
// put a key elsewhere.
vornMatrix placed(double x, double y, double z, double turn) {
    vornMatrix m;
    m.rotate_deg(0, 0, turn);
    m.translate(x, y, z);
    return m;
}

// 10,000 tiles, each with one animation of the kind: 0 an object keyframe path of 8 keys, 1 a
// fade, 2 a VR object turn.
void BM_AnimationTypes(benchmark::State& state) {
    vorn_test::Session s({"vornanimation.so"});
    if (!s.loaded) {
        state.SkipWithError("vornanimation.so did not load");
        return;
    }
    // kind also indexes names at the end. A further kind needs its own branch, a label there and a
    // wider DenseRange, since the last branch takes whatever is not 0 or 1.
    const int kind = static_cast<int>(state.range(0)), count = 10000;
    vornScene_api& api = s.api();
    const vornVectorf v[4] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const vornPacked_array pv{v, 4}, pi{idx, 6};
    vornMatrix keys[8];
    float times[8];
    // Pose and time of a key share an index. The last key, k = 7, sits at (7, 1, 0.7), turned 140
    // degrees, at time 3.5, which is before the duration of 4.0 ends.
    for (int k = 0; k < 8; ++k) keys[k] = placed(k, k % 3, 0.1 * k, 20.0 * k), times[k] = 0.5f * k;
    const float duration = 4.0f;
    for (int k = 0; k < count; ++k) {
        const std::string name = "tile" + std::to_string(k);
        api.object_begin(name.c_str(), true);
        api.geometry_begin("triangles");
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
        api.geometry_end();
        api.translate(k % 100, k / 100, 0);
        if (kind == 0) {
            api.animation_begin("object_keyframe", "path");
            const vornPacked_array pm{keys, 8}, pt{times, 8};
            api.parameter("keyframe_matrices", VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, &pm);
            api.parameter("keyframe_times", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pt);
        } else if (kind == 1) {
            api.animation_begin("fade", "out");
        } else {
            api.animation_begin("vr_object", "turn");
        }
        // All three kinds take the duration, so it is set after the branches, while the animation
        // block that one of them opened is still open.
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        api.animation_end();
        api.object_end();
    }
    api.end_scene();
    double t = 0.0;
    for (auto _ : state) {
        // The frame number follows the clock at 30 frames per unit of time and is set before the
        // evaluation. The cast truncates: t = 1.55 gives frame 46, and about three evaluations in
        // a row share a frame.
        s.scene()->options.frame_number = static_cast<int>(t * 30.0);
        vorn_animation_eval(s.scene(), t, 1);
        t += 0.01;
        if (t > 4.0) t = 0.0;
    }
    state.SetItemsProcessed(state.iterations() * count);
    static const char* names[] = {"object_keyframe, 8 keys", "fade", "vr_object"};
    state.SetLabel(names[kind]);
}
// DenseRange includes both ends, so this makes three runs, kinds 0, 1 and 2.
BENCHMARK(BM_AnimationTypes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One camera keyframed through 16 keys: evaluations per second.
void BM_CameraKeyframe(benchmark::State& state) {
    vorn_test::Session s({"vornanimation.so"});
    if (!s.loaded) {
        state.SkipWithError("vornanimation.so did not load");
        return;
    }
    vornScene_api& api = s.api();
    vornMatrix keys[16];
    float times[16];
    // The last key, k = 15, is at (45, 3, 1.5), turned 150 degrees, at time 3.75.
    for (int k = 0; k < 16; ++k) keys[k] = placed(3.0 * k, k % 4, 1.5, 10.0 * k), times[k] = 0.25f * k;
    api.camera_begin("walk");
    api.animation_begin("camera_keyframe", "keys");
    const vornPacked_array pm{keys, 16}, pt{times, 16};
    const float duration = 4.0f;
    api.parameter("keyframe_matrices", VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, &pm);
    api.parameter("keyframe_times", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pt);
    api.parameter("duration", VORN_TYPE_FLOAT, &duration);
    api.animation_end();
    api.camera_end();
    api.end_scene();
    double t = 0.0;
    for (auto _ : state) {
        vorn_animation_eval(s.scene(), t, 2);
        // A tenth of the step used for the tiles, so one sweep over the keys takes about 4,000
        // evaluations.
        t += 0.001;
        if (t > 4.0) t = 0.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraKeyframe);

// 1,000 light shaders, each with a node animation of its intensity inside its block.
void BM_ShaderNodeAnimations(benchmark::State& state) {
    vorn_test::Session s({"vornanimation.so"});
    if (!s.loaded) {
        state.SkipWithError("vornanimation.so did not load");
        return;
    }
    vornScene_api& api = s.api();
    const int count = 1000;
    for (int k = 0; k < count; ++k) {
        api.shader_begin(0, "vorn_mesh_light");
        api.animation_begin("node_float", "brighter");
        const float from = 1.0f, to = 2.0f, duration = 4.0f;
        const char* parameter = "intensity";
        api.parameter("from", VORN_TYPE_FLOAT, &from);
        api.parameter("to", VORN_TYPE_FLOAT, &to);
        api.parameter("duration", VORN_TYPE_FLOAT, &duration);
        // A string goes in by the address of the char pointer, as the floats go in by the address
        // of their value. Passing the pointer itself would hand over the address of the characters
        // instead.
        api.parameter("parameter", VORN_TYPE_STRING, &parameter);
        api.animation_end();
        api.shader_end();
    }
    api.end_scene();
    double t = 0.0;
    for (auto _ : state) {
        vorn_animation_eval(s.scene(), t, 4);
        t += 0.01;
        if (t > 4.0) t = 0.0;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ShaderNodeAnimations)->Unit(benchmark::kMicrosecond);

// The spline of 16 turned keys at a fraction of its length.
void BM_KeyframeSpline(benchmark::State& state) {
    vornanim::KeyframeSpline spline;
    for (int k = 0; k < 16; ++k) spline.add(placed(3.0 * k, k % 4, 1.5, 10.0 * k), 0.25 * k);
    // Runs once, after the last key is added and before the first evaluation, so the loop times
    // evaluate alone.
    spline.prepare();
    double u = 0.0;
    for (auto _ : state) {
        vornVector p;
        vornQuat q;
        spline.evaluate(u, p, q);
        benchmark::DoNotOptimize(p);
        // u is a fraction from 0 to 1, not a key time. This step gives about 8,130 evaluations per
        // pass, spread over all the key intervals.
        u += 0.000123;
        if (u > 1.0) u = 0.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyframeSpline);

// The colour animation of 8 stops per shading call.
void BM_ColourAnimationShade(benchmark::State& state) {
    vornanim::AnimationColor shader;
    std::vector<vornColor_rgba> colours;
    std::vector<float> locations, slopes(8, 1.5f);
    for (int k = 0; k < 8; ++k) {
        colours.push_back({0.1f * k, 1.0f - 0.1f * k, 0.5f, 1.0f});
        // The float divisor spreads the stops evenly from 0 to 1; an integer 7 would put all but
        // the last at 0.
        locations.push_back(k / 7.0f);
    }
    // Taken only after the vectors are full, because push_back may move their storage and leave
    // these pointers dangling.
    shader.stop_colors = {colours.data(), 8};
    shader.stop_location = {locations.data(), 8};
    shader.stop_slope_left = {slopes.data(), 8};
    shader.stop_slope_right = {slopes.data(), 8};
    vornScene scene;
    vornRay ray;
    ray.scene = &scene;
    double t = 0.0;
    for (auto _ : state) {
        // The time runs from 0 to 1, the same span as the stop locations, and reaches the shader
        // through the scene that the ray points to.
        scene.options.animation_time = t;
        vornColor c;
        shader.evaluate(c, ray);
        benchmark::DoNotOptimize(c);
        t += 0.0001;
        if (t > 1.0) t = 0.0;
    }
    state.SetItemsProcessed(state.iterations());
    // The vectors own this storage, and shader, declared before them, is destroyed after them.
    // Clearing the arrays leaves its destructor no pointers to freed memory.
    shader.stop_colors = shader.stop_location = shader.stop_slope_left =
        shader.stop_slope_right = {nullptr, 0};
}
BENCHMARK(BM_ColourAnimationShade);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be a global function.
BENCHMARK_MAIN();
