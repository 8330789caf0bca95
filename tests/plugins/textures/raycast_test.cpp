// The textures that cast rays of their own: occlusion, curvature and contour, on the real core
// with scenes whose answers are known in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "ray_scenes.h"
#include "raycast/contour.h"
#include "raycast/curvature.h"
#include "raycast/occlusion.h"
#include "raycast/texture_rays.h"
#include "vorn/gpu.h"
#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/tex_area.h"
#include "vorn/threads.h"

namespace {

using namespace vorn::tex;
using vorn_test::cast;
using vorn_test::MessageCapture;

// A session with the ray-casting textures registered and vorn_diffuse loaded.
struct RayScene : vorn_test::Session {
    RayScene() : vorn_test::Session({"vornbsdf.so"}) {
        registerOcclusionTex(scene());
        registerCurvature(scene());
        registerContourTex(scene());
        vorn_test::diffuseMaterial(api(), "grey", nullptr);
        vorn_test::diffuseMaterial(api(), "other", nullptr, 0.25f);
    }
    bool setup() {
        vorn_test::camera(api(), {0, 0, 5}, {0, 0, -1});
        api().end_scene();
        return render->setup(VORN_SETUP_ALL);
    }
    template <class T, class F>
    T* make(const char* type, F&& parameters) {
        return static_cast<T*>(vorn_test::shader(api(), type, parameters));
    }
};

const auto kNone = [](vornScene_api&) {};

void setInt(vornScene_api& api, const char* name, int32_t v) {
    api.parameter(name, VORN_TYPE_INT, &v);
}
void setBool(vornScene_api& api, const char* name, bool on) {
    const int32_t v = on ? 1 : 0;
    api.parameter(name, VORN_TYPE_BOOL, &v);
}
void setFloat(vornScene_api& api, const char* name, float v) {
    api.parameter(name, VORN_TYPE_FLOAT, &v);
}
void setColor(vornScene_api& api, const char* name, vornColor c) {
    api.parameter(name, VORN_TYPE_COLOR, &c);
}

// The texture's colour at the ray's hit and the rays it cast, checking that the ray leaves as it
// came and every child ray went back to the thread's stack.
struct Shaded {
    vornColor color;
    uint64_t rays = 0;
};
Shaded shadeAt(vornShader* texture, vornRay& ray) {
    const vornVector origin = ray.origin, direction = ray.direction;
    const double maxDistance = ray.max_distance;
    const size_t level = ray.scratch_level();
    Shaded s;
    const uint64_t before = vorn_intersect_count();
    vorn_call_shader(&ray, texture, &s.color);
    s.rays = vorn_intersect_count() - before;
    EXPECT_EQ(ray.origin.x, origin.x);
    EXPECT_EQ(ray.origin.y, origin.y);
    EXPECT_EQ(ray.origin.z, origin.z);
    EXPECT_EQ(ray.direction.x, direction.x);
    EXPECT_EQ(ray.direction.y, direction.y);
    EXPECT_EQ(ray.direction.z, direction.z);
    EXPECT_EQ(ray.max_distance, maxDistance);
    EXPECT_EQ(ray.scratch_level(), level);
    return s;
}

void expectColor(const vornColor& c, const vornColor& want, float tolerance = 0.0f) {
    EXPECT_NEAR(c.r, want.r, tolerance);
    EXPECT_NEAR(c.g, want.g, tolerance);
    EXPECT_NEAR(c.b, want.b, tolerance);
}

// ---- the sample table -----------------------------------------------------------------------

TEST(PoissonTable, StartsWithTheGivenPointsStaysInRangeAndKeepsItsDistance) {
    const float first[8][2] = {
        {0.5f, 0.5f},           {0.870171f, 0.980228f}, {0.000648496f, 0.450589f}, {0.364474f, 0.000526514f},
        {0.094034f, 0.745307f}, {0.67473f, 0.230005f},  {0.597895f, 0.812235f},    {0.095789f, 0.152056f}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vorn::sequential_poisson_square_dist[i][0], first[i][0]) << i;
        EXPECT_EQ(vorn::sequential_poisson_square_dist[i][1], first[i][1]) << i;
    }
    float lo = 1.0f, hi = 0.0f;
    double closest = 2.0;
    for (int i = 0; i < 256; ++i) {
        const float* p = vorn::sequential_poisson_square_dist[i];
        lo = std::fmin(lo, std::fmin(p[0], p[1]));
        hi = std::fmax(hi, std::fmax(p[0], p[1]));
        for (int j = 0; j < i; ++j) {
            const float* q = vorn::sequential_poisson_square_dist[j];
            closest = std::fmin(closest, std::hypot(double(p[0]) - q[0], double(p[1]) - q[1]));
        }
    }
    EXPECT_EQ(lo, 0.000526514f);
    EXPECT_EQ(hi, 0.997052f);
    EXPECT_GE(closest, 0.049);
}

TEST(TextureRays, TangentFrameIsOrthonormalAndFallsBackBelowMinusZ) {
    vornVector t1, t2;
    tangentFrame(vornVector(0, 0, -1), t1, t2);
    EXPECT_EQ(t1.x, 1.0);
    EXPECT_EQ(t1.y, 0.0);
    EXPECT_EQ(t1.z, 0.0);
    EXPECT_EQ(t2.x, 0.0);
    EXPECT_EQ(t2.y, 1.0);
    EXPECT_EQ(t2.z, 0.0);
    vornVector n(0.01, 0.002, -0.99995);  // just above the guard
    n.normalize();
    tangentFrame(n, t1, t2);
    for (const auto* v : {&t1, &t2}) EXPECT_NEAR(v->x * v->x + v->y * v->y + v->z * v->z, 1.0, 1e-6);
    EXPECT_NEAR(t1.x * t2.x + t1.y * t2.y + t1.z * t2.z, 0.0, 1e-6);
    EXPECT_NEAR(t1.x * n.x + t1.y * n.y + t1.z * n.z, 0.0, 1e-6);
}

// ---- occlusion -----------------------------------------------------------------------------

TEST(Occlusion, InitRaisesAndBoundsSamplesAndDerivesTheLobe) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int32_t samples;
        float normal;
        int32_t samplesAfter;
        float lobe;
    } cases[] = {{0, 0.0f, 1, 0.5f},
                 {-7, -1.0f, 1, 1.0f / 1.01f},
                 {8, inf, 8, 0.5f},
                 {8, 1.0f, 8, 1 / 3.0f},
                 {2147483647, -5.0f, 1024, 1.0f / 1.01f}};
    for (const auto& c : cases) {
        RayScene s;
        auto* occ = s.make<OcclusionTex>("vorn_occlusion_tex", [&](vornScene_api& api) {
            setInt(api, "samples", c.samples);
            setFloat(api, "normal", c.normal);
            setFloat(api, "falloff", 0.3f);
        });
        ASSERT_NE(occ, nullptr);
        MessageCapture capture;
        ASSERT_TRUE(s.setup());
        EXPECT_EQ(occ->samples, c.samplesAfter) << c.samples;
        EXPECT_FLOAT_EQ(occ->lobeExponent, c.lobe) << c.normal;
        EXPECT_FLOAT_EQ(occ->falloffScale, 3.0f);
        EXPECT_FLOAT_EQ(occ->sceneRadius, 0.25f);
        EXPECT_EQ(capture.count_containing("samples 2147483647 lowered to 1024"), c.samples > 1024 ? 1 : 0);
    }
}

// Inside a closed 1 m box, on the floor.
struct OcclusionBox : RayScene {
    template <class F>
    explicit OcclusionBox(F&& parameters) {
        occ = make<OcclusionTex>("vorn_occlusion_tex", [&](vornScene_api& api) {
            setColor(api, "occluded", {0.3f, 0.2f, 0.1f});
            setColor(api, "unoccluded", {1.0f, 0.9f, 0.8f});
            setFloat(api, "radius", 5.0f);
            parameters(api);
        });
        vorn_test::closedBox(api(), "grey", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
        ok = occ && setup();
    }
    vornRay* floorHit(float importance = 1.0f, int depth = 0, int type = VORN_RAY_CAMERA) {
        vornRay* r = cast(scene(), {0.1, -0.2, 0.5}, {0.05, 0.1, -1}, type);
        r->importance = importance;
        r->depth = depth;
        return r;
    }
    OcclusionTex* occ = nullptr;
    bool ok = false;
};

TEST(Occlusion, AClosedBoxIsExactlyOccludedForEverySampleCount) {
    for (int samples : {1, 3, 8, 10, 11, 100}) {
        OcclusionBox s([&](vornScene_api& api) {
            setInt(api, "samples", samples);
            setBool(api, "fast", false);
        });
        ASSERT_TRUE(s.ok);
        vornRay* r = s.floorHit();
        ASSERT_TRUE(r->hit);
        const Shaded shaded = shadeAt(s.occ, *r);
        // Sums of n times 1/n that round past 1 (10, 11) are full occlusion too; those that
        // fall short of it by rounding (100) are within a few units of the last place.
        expectColor(shaded.color, {0.3f, 0.2f, 0.1f}, samples == 100 ? 1e-6f : 0.0f);
        EXPECT_EQ(shaded.rays, static_cast<uint64_t>(samples));
        vorn_release_primary_ray(s.scene(), r);
    }
}

TEST(Occlusion, FastModeThinsOutByImportanceAndSkipsSecondaryRays) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        bool fast;
        float importance;
        int depth;
        uint64_t rays;
    } cases[] = {{true, 0.05f, 0, 2}, {true, 0.1f, 0, 4},   {true, 1.0f, 0, 8},  {true, nan, 0, 2},
                 {true, 1.0f, 1, 0},  {false, 0.05f, 0, 8}, {false, 0.1f, 3, 8}, {false, 1.0f, 1, 8}};
    OcclusionBox fastBox([](vornScene_api&) {});
    OcclusionBox fullBox([](vornScene_api& api) { setBool(api, "fast", false); });
    ASSERT_TRUE(fastBox.ok && fullBox.ok);
    for (const auto& c : cases) {
        OcclusionBox& s = c.fast ? fastBox : fullBox;
        vornRay* r = s.floorHit(c.importance, c.depth);
        const Shaded shaded = shadeAt(s.occ, *r);
        EXPECT_EQ(shaded.rays, c.rays) << c.fast << " " << c.importance << " " << c.depth;
        expectColor(shaded.color, c.rays ? vornColor{0.3f, 0.2f, 0.1f} : vornColor{1.0f, 0.9f, 0.8f});
        vorn_release_primary_ray(s.scene(), r);
    }
}

TEST(Occlusion, AnOpenPlaneIsUnoccluded) {
    RayScene s;
    auto* occ = s.make<OcclusionTex>("vorn_occlusion_tex", [](vornScene_api& api) {
        setColor(api, "unoccluded", {0.7f, 0.7f, 0.7f});
        setFloat(api, "radius", 100.0f);
        setInt(api, "samples", 64);
    });
    vorn_test::plane(s.api(), "plane", "grey", 50.0f);
    ASSERT_TRUE(s.setup());
    vornRay* r = cast(s.scene(), {0.3, 0.4, 2}, {0.2, -0.1, -1});
    const Shaded shaded = shadeAt(occ, *r);
    expectColor(shaded.color, {0.7f, 0.7f, 0.7f});
    EXPECT_EQ(shaded.rays, 64u);
    vorn_release_primary_ray(s.scene(), r);
}

// A point on the floor under a square ceiling of half-width a at height h sees it with the view
// factor of a parallel square: the cosine-weighted share of rays that meet it.
TEST(Occlusion, CosineWeightedLobeGivesTheViewFactorOfACeilingSquare) {
    RayScene s;
    auto* occ = s.make<OcclusionTex>("vorn_occlusion_tex", [](vornScene_api& api) {
        setFloat(api, "radius", 1000.0f);
        setInt(api, "samples", 1024);
        setBool(api, "fast", false);
    });
    vorn_test::plane(s.api(), "floor", "grey", 1.0f);
    vorn_test::quad(s.api(), "ceiling", "grey", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    ASSERT_TRUE(s.setup());
    double sum = 0.0;
    const int evaluations = 16;
    for (int i = 0; i < evaluations; ++i) {
        vornRay* r = cast(s.scene(), {0, 0, 0.5}, {0, 0, -1});
        r->reset_samples(100 + i);
        sum += 1.0 - shadeAt(occ, *r).color.g;  // occluded black, unoccluded white
        vorn_release_primary_ray(s.scene(), r);
    }
    // 16 x 1024 rays: a standard error of 0.004.
    EXPECT_NEAR(sum / evaluations, vorn_test::square_view_factor(1.0), 0.015);
}

// In the crease of a floor and an upright wall, the wall takes half of the cosine-weighted lobe
// (any lobe symmetric about the normal), whatever the narrowing.
TEST(Occlusion, ARightAngledCreaseIsHalfOccluded) {
    for (float narrowing : {0.0f, -1.0f, 3.0f}) {
        RayScene s;
        auto* occ = s.make<OcclusionTex>("vorn_occlusion_tex", [&](vornScene_api& api) {
            setFloat(api, "radius", 1000.0f);
            setInt(api, "samples", 1024);
            setFloat(api, "normal", narrowing);
        });
        vorn_test::quad(s.api(), "floor", "grey", {{0, -100, 0}, {100, -100, 0}, {100, 100, 0}, {0, 100, 0}});
        vorn_test::quad(s.api(), "wall", "grey", {{0, -100, 0}, {0, 100, 0}, {0, 100, 100}, {0, -100, 100}});
        ASSERT_TRUE(s.setup());
        double sum = 0.0;
        for (int i = 0; i < 8; ++i) {
            vornRay* r = cast(s.scene(), {0.001, 0, 1}, {0, 0, -1});
            r->reset_samples(7 + i);
            sum += 1.0 - shadeAt(occ, *r).color.g;
            vorn_release_primary_ray(s.scene(), r);
        }
        EXPECT_NEAR(sum / 8, 0.5, 0.02) << narrowing;
    }
}

TEST(Occlusion, TheTextureRaySwitchGivesUnoccludedWithoutRays) {
    OcclusionBox s(kNone);
    ASSERT_TRUE(s.ok);
    s.scene()->options.no_texture_rays = 1;
    vornRay* r = s.floorHit();
    const Shaded shaded = shadeAt(s.occ, *r);
    expectColor(shaded.color, {1.0f, 0.9f, 0.8f});
    EXPECT_EQ(shaded.rays, 0u);
    vorn_release_primary_ray(s.scene(), r);
}

// On the floor of a 1 m box with a radius of 0.3: 2 and -2 as the radius map reach the same walls.
TEST(Occlusion, RadiusMapActsByItsMagnitudeAndZeroIsUnoccluded) {
    vornColor seen[3];
    uint64_t rays[3];
    const float maps[3] = {2.0f, -2.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        OcclusionBox s([&](vornScene_api& api) {
            setFloat(api, "radius", 0.3f);
            setFloat(api, "radius_map", maps[i]);
            setInt(api, "samples", 64);
        });
        ASSERT_TRUE(s.ok);
        vornRay* r = s.floorHit();
        r->reset_samples(5);
        const Shaded shaded = shadeAt(s.occ, *r);
        seen[i] = shaded.color;
        rays[i] = shaded.rays;
        vorn_release_primary_ray(s.scene(), r);
    }
    expectColor(seen[1], seen[0]);
    EXPECT_GT(seen[0].g, 0.2f + 0.01f);  // partly open: neither colour
    EXPECT_LT(seen[0].g, 0.9f - 0.01f);
    expectColor(seen[2], {1.0f, 0.9f, 0.8f});
    EXPECT_EQ(rays[0], 64u);
    EXPECT_EQ(rays[2], 0u);
}

TEST(Occlusion, BiasTurnsTheSamplingAxisOfAWallButNotOfAFloor) {
    RayScene s;
    auto* occ =
        s.make<OcclusionTex>("vorn_occlusion_tex", [](vornScene_api& api) { setFloat(api, "bias_z", 1.0f); });
    ASSERT_TRUE(s.setup());
    vornRay ray;
    ray.normal = {1, 0, 0};
    const vornVector wall = occ->samplingAxis(ray);
    EXPECT_NEAR(wall.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(wall.y, 0.0, 1e-12);
    EXPECT_NEAR(wall.z, std::sqrt(0.5), 1e-12);
    ray.normal = {0, 0, 1};
    const vornVector floor = occ->samplingAxis(ray);
    EXPECT_EQ(floor.x, 0.0);
    EXPECT_EQ(floor.y, 0.0);
    EXPECT_EQ(floor.z, 1.0);
}

TEST(Occlusion, BumpLeavesTheVectorInfoAnswersRayCastingGpuBlockIsItsOwn) {
    RayScene s;
    auto* occ = s.make<OcclusionTex>("vorn_occlusion_tex", [](vornScene_api& api) {
        setInt(api, "samples", 6);
        setFloat(api, "falloff", 0.5f);
        setFloat(api, "normal", 1.0f);
        setFloat(api, "radius", 2.0f);
    });
    ASSERT_TRUE(s.setup());
    vornRay ray;
    vornVectorf v{1.0f, 2.0f, 3.0f};
    vorn_call_bump_shader(v, ray, occ);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    float range[2] = {5.0f, 6.0f};
    EXPECT_EQ(vorn_call_info_shader(&ray, occ, 4110, range), 1);
    EXPECT_EQ(vorn_call_info_shader(&ray, occ, VORN_QUERY_SIZE_RANGE, range), 0);
    EXPECT_EQ(vorn_call_info_shader(&ray, occ, 5, range), 0);
    EXPECT_EQ(range[0], 5.0f);

    vornGPU_shader form;
    form.unused = 77;
    ASSERT_EQ(occ->gpu_program(&form, *s.scene()), 1);
    EXPECT_EQ(form.kind, 4);
    EXPECT_EQ(form.parameters_size, 88u);
    EXPECT_EQ(form.unused, 77u);
    ASSERT_EQ(form.parameters, static_cast<void*>(&occ->occluded));
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(b + 56), 6);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(b + 68), 1);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(b + 76), 5.0f);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(b + 80), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(b + 84), 2.0f);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(b + 24), 2.0f);
    EXPECT_EQ(occlusionInstaller()->flags(), 0x800u);
    EXPECT_EQ(occlusionInstaller()->availability(), 0x600);
}

// ---- curvature -----------------------------------------------------------------------------

struct CurvatureScene : RayScene {
    template <class F>
    CurvatureScene(F&& parameters, bool sphere, float R = 2.0f) {
        curv = make<Curvature>("vorn_curvature", [&](vornScene_api& api) {
            setColor(api, "zero_curvature", {0, 0, 0});
            setColor(api, "positive_curvature", {1, 1, 1});
            setColor(api, "negative_curvature", {-1, -1, -1});
            setFloat(api, "cutoff", 10.0f);  // the colour is kappa / 10
            setFloat(api, "radius", 0.2f);
            setBool(api, "adaptive_radius", false);
            setInt(api, "samples", 64);
            parameters(api);
        });
        if (sphere)
            vorn_test::smoothSphere(api(), "ball", "grey", {0, 0, 0}, R);
        else
            vorn_test::plane(api(), "plane", "grey", 10.0f);
        ok = curv && setup();
    }
    // A camera hit: the sphere seen from above, or the plane.
    vornRay* hit(int type = VORN_RAY_CAMERA) {
        return cast(scene(), {0.3, 0.2, 5}, {-0.05, -0.02, -1}, type);
    }
    Curvature* curv = nullptr;
    bool ok = false;
};

TEST(Curvature, AFlatPlaneIsZero) {
    CurvatureScene s(kNone, false);
    ASSERT_TRUE(s.ok);
    vornRay* r = s.hit();
    const Shaded shaded = shadeAt(s.curv, *r);
    expectColor(shaded.color, {0, 0, 0}, 1e-6f);
    EXPECT_EQ(shaded.rays, 64u);
    vorn_release_primary_ray(s.scene(), r);
}

TEST(Curvature, ASphereGivesTheInverseRadiusThroughColourAndMemo) {
    for (float R : {2.0f, 1.0f}) {
        CurvatureScene s(kNone, true, R);
        ASSERT_TRUE(s.ok);
        vornRay* r = s.hit();
        ASSERT_TRUE(r->hit);
        const Shaded shaded = shadeAt(s.curv, *r);
        EXPECT_NEAR(shaded.color.g * 10.0f, 1.0f / R, 0.05f / R) << R;
        const TextureRayMemo* memo = memoOf(*r, s.curv->memoOffset);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->node, s.curv);
        EXPECT_EQ(memo->stamp, static_cast<int32_t>(r->hit_stamp));
        EXPECT_EQ(memo->color[1], shaded.color.g);
        vorn_release_primary_ray(s.scene(), r);
    }
    // Full strength once the cutoff is reached.
    CurvatureScene full([](vornScene_api& api) { setFloat(api, "cutoff", 0.25f); }, true, 2.0f);
    ASSERT_TRUE(full.ok);
    vornRay* r = full.hit();
    expectColor(shadeAt(full.curv, *r).color, {1, 1, 1});
    vorn_release_primary_ray(full.scene(), r);
}

TEST(Curvature, NoSamplesCastNothing) {
    CurvatureScene s([](vornScene_api& api) { setInt(api, "samples", 0); }, true);
    ASSERT_TRUE(s.ok);
    vornRay* r = s.hit();
    const Shaded shaded = shadeAt(s.curv, *r);
    expectColor(shaded.color, {0, 0, 0});
    EXPECT_EQ(shaded.rays, 0u);
    vorn_release_primary_ray(s.scene(), r);
}

// The table serves the first 128 samples: beyond, each sample draws four numbers of its own.
TEST(Curvature, SamplesBeyondTheTableDrawFreshRandomNumbers) {
    for (int samples : {128, 131}) {
        CurvatureScene s([&](vornScene_api& api) { setInt(api, "samples", samples); }, true);
        ASSERT_TRUE(s.ok);
        vornRay* r = s.hit();
        r->reset_samples(42);
        vornRandom stream = *r->random;
        shadeAt(s.curv, *r);
        const int drawn = 2 + 4 * (samples - 128);
        for (int i = 0; i < drawn; ++i) stream.uniform();
        EXPECT_EQ(r->uniform(), stream.uniform()) << samples;
        vorn_release_primary_ray(s.scene(), r);
    }
}

TEST(Curvature, ABrokenFitShowsGreenAndIsNotKept) {
    CurvatureScene s(kNone, false);
    ASSERT_TRUE(s.ok);
    vornRay* r = s.hit();
    TextureRayMemo* memo = memoOf(*r, s.curv->memoOffset);
    ASSERT_NE(memo, nullptr);
    memo->stamp = -1;
    memo->node = nullptr;
    expectColor(s.curv->shade(std::numeric_limits<float>::quiet_NaN(), *r), {0, 1, 0});
    EXPECT_EQ(memo->node, nullptr);
    s.curv->shade(0.5f, *r);
    EXPECT_EQ(memo->node, s.curv);
    EXPECT_FLOAT_EQ(memo->color[0], 0.05f);
    // A degenerate sum: no samples beside the hit itself.
    CurvatureSums alone;
    alone.Sn = {0, 0, 1};
    EXPECT_EQ(curvatureOfFit(alone), 0.0f);
    vorn_release_primary_ray(s.scene(), r);
}

// A float texture linked to the radius of an older scene.
struct Constant : vornShader {
    int evaluate(vornColor& out, vornRay&) override {
        out = vornColor(0.5f);
        return 1;
    }
};
const vornParameter_info kNoParameters[] = {{VORN_TYPE_NONE, "", ""}};
const vornInstaller_shader<Constant> kConstant(kNoParameters);

TEST(Curvature, UpdateMovesALinkOnTheRadiusToTheRadiusMap) {
    RayScene s;
    vorn_register_shader(s.scene(), "constant_half", &kConstant);
    vornShader* half = vorn_test::shader(s.api(), "constant_half", kNone);
    ASSERT_NE(half, nullptr);
    auto* curv = s.make<Curvature>("vorn_curvature", [&](vornScene_api& api) {
        setFloat(api, "radius", 3.0f);
        api.parameter("radius", VORN_TYPE_SHADER_REF, &half);
    });
    ASSERT_NE(curv, nullptr);
    ASSERT_EQ(vorn_shader_parameter_get_subshader(curv, 4), half);
    MessageCapture capture;
    vorn_set_verbosity(VORN_MSG_VNOTE);
    ASSERT_TRUE(s.setup());
    EXPECT_GE(capture.count("Updating vorn_curvature\n"), 1);
    EXPECT_EQ(curv->radius_map, half);
    EXPECT_EQ(curv->radius, 1.0f);
    EXPECT_EQ(vorn_shader_parameter_get_subshader(curv, 4), nullptr);
}

// The colours take their values per hit from linked textures.
TEST(Occlusion, LinkedColoursAreReadAtTheHit) {
    RayScene s;
    vorn_register_shader(s.scene(), "constant_half", &kConstant);
    vornShader* half = vorn_test::shader(s.api(), "constant_half", kNone);
    auto* occ = s.make<OcclusionTex>("vorn_occlusion_tex", [&](vornScene_api& api) {
        setFloat(api, "radius", 5.0f);
        api.parameter("occluded", VORN_TYPE_SHADER_REF, &half);
    });
    vorn_test::closedBox(s.api(), "grey", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
    ASSERT_TRUE(s.setup());
    vornRay* r = cast(s.scene(), {0.1, -0.2, 0.5}, {0.05, 0.1, -1});
    expectColor(shadeAt(occ, *r).color, {0.5f, 0.5f, 0.5f});
    vorn_release_primary_ray(s.scene(), r);
}

struct Negative : vornShader {
    int evaluate(vornColor& out, vornRay&) override {
        out = vornColor(-1.0f);
        return 1;
    }
};
const vornInstaller_shader<Negative> kNegative(kNoParameters);

// A radius map of 0.5 halves the radius (still the sphere's curvature); one of -1 leaves no length
// to sample: flat, and no rays.
TEST(Curvature, TheRadiusMapScalesTheRadius) {
    for (bool negative : {false, true}) {
        RayScene s;
        vorn_register_shader(s.scene(), "constant_half", &kConstant);
        vorn_register_shader(s.scene(), "negative", &kNegative);
        vornShader* map = vorn_test::shader(s.api(), negative ? "negative" : "constant_half", kNone);
        auto* curv = s.make<Curvature>("vorn_curvature", [&](vornScene_api& api) {
            setColor(api, "zero_curvature", {0, 0, 0});
            setColor(api, "positive_curvature", {1, 1, 1});
            setFloat(api, "cutoff", 10.0f);
            setFloat(api, "radius", 0.4f);
            setBool(api, "adaptive_radius", false);
            setInt(api, "samples", 64);
            api.parameter("radius_map", VORN_TYPE_SHADER_REF, &map);
        });
        vorn_test::smoothSphere(s.api(), "ball", "grey", {0, 0, 0}, 2.0f);
        ASSERT_TRUE(s.setup());
        ASSERT_EQ(curv->radius_map, map);
        vornRay* r = cast(s.scene(), {0.3, 0.2, 5}, {-0.05, -0.02, -1});
        MessageCapture capture;
        const Shaded shaded = shadeAt(curv, *r);
        EXPECT_EQ(shaded.rays, negative ? 0u : 64u);
        EXPECT_NEAR(shaded.color.g, negative ? 0.0f : 0.05f, 0.0025f);
        EXPECT_EQ(capture.messages().size(), 0u);
        vorn_release_primary_ray(s.scene(), r);
    }
}

TEST(Curvature, InfoFlagsAndGpuBlock) {
    for (bool adaptive : {false, true}) {
        RayScene s;
        auto* curv = s.make<Curvature>("curvature", [&](vornScene_api& api) {
            setFloat(api, "radius", 0.3f);
            setBool(api, "adaptive_radius", adaptive);
        });
        ASSERT_TRUE(s.setup());
        vornRay ray;
        float range[2] = {0.5f, 0.6f};
        EXPECT_EQ(vorn_call_info_shader(&ray, curv, 4110, nullptr), 1);
        EXPECT_EQ(vorn_call_info_shader(&ray, curv, VORN_QUERY_SIZE_RANGE, range), 1);
        EXPECT_EQ(range[0], adaptive ? 0.5f : 0.3f);
        EXPECT_EQ(range[1], 0.6f);
        EXPECT_EQ(vorn_call_info_shader(&ray, curv, 5, range), 0);
        vornGPU_shader form;
        ASSERT_EQ(curv->gpu_program(&form, *s.scene()), 1);
        EXPECT_EQ(form.kind, 4);
        EXPECT_EQ(form.parameters_size, 80u);
        EXPECT_EQ(form.parameters, static_cast<void*>(&curv->negative_curvature));
        EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(static_cast<char*>(form.parameters) + 76), 0.3f);
    }
    EXPECT_EQ(curvatureInstaller()->flags(), 0x10800u);
    EXPECT_EQ(curvatureInstaller()->availability(), 0x500);
    EXPECT_EQ(curvatureInstaller()->return_type(), VORN_TYPE_COLOR);
}

TEST(Curvature, InitLowersHugeSampleCounts) {
    CurvatureScene s([](vornScene_api& api) { setInt(api, "samples", 1 << 30); }, false);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.curv->samples, 1024);
}

// ---- shared: the memo ---------------------------------------------------------------------

TEST(TextureMemo, OneHitOnOneThreadCastsOnceAndShadowRaysOnlyWrite) {
    CurvatureScene s(kNone, true);
    ASSERT_TRUE(s.ok);
    vornRay* r = s.hit();
    EXPECT_EQ(shadeAt(s.curv, *r).rays, 64u);
    const Shaded again = shadeAt(s.curv, *r);
    EXPECT_EQ(again.rays, 0u);
    // A shadow ray always computes, and what it leaves serves the next camera ray of that hit.
    r->type = VORN_RAY_VISIBILITY;
    EXPECT_EQ(shadeAt(s.curv, *r).rays, 64u);
    EXPECT_EQ(shadeAt(s.curv, *r).rays, 64u);
    r->type = VORN_RAY_CAMERA;
    EXPECT_EQ(shadeAt(s.curv, *r).rays, 0u);
    // A new hit computes again.
    r->intersect();
    EXPECT_EQ(shadeAt(s.curv, *r).rays, 64u);
    vorn_release_primary_ray(s.scene(), r);

    OcclusionBox box([](vornScene_api& api) { setBool(api, "fast", false); });
    ASSERT_TRUE(box.ok);
    vornRay* f = box.floorHit();
    EXPECT_EQ(shadeAt(box.occ, *f).rays, 8u);
    EXPECT_EQ(shadeAt(box.occ, *f).rays, 0u);
    f->type = VORN_RAY_VISIBILITY;
    EXPECT_EQ(shadeAt(box.occ, *f).rays, 8u);
    vorn_release_primary_ray(box.scene(), f);
}

TEST(TextureMemo, EachRepositoryReservesOncePerScene) {
    RayScene s;
    Curvature* c[3];
    OcclusionTex* o[2];
    for (auto*& p : c) p = s.make<Curvature>("vorn_curvature", kNone);
    for (auto*& p : o) p = s.make<OcclusionTex>("vorn_occlusion_tex", kNone);
    ASSERT_TRUE(s.setup());
    EXPECT_GT(c[0]->memoOffset, 0);
    EXPECT_GT(o[0]->memoOffset, 0);
    EXPECT_NE(c[0]->memoOffset, o[0]->memoOffset);
    for (auto* p : c) EXPECT_EQ(p->memoOffset, c[0]->memoOffset);
    for (auto* p : o) EXPECT_EQ(p->memoOffset, o[0]->memoOffset);
    // The scene's repositories hold the offsets.
    for (const auto& [name, offset] :
         {std::pair<const char*, int32_t>{"curvature_cache", c[0]->memoOffset},
          std::pair<const char*, int32_t>{"occlusion_cache", o[0]->memoOffset}}) {
        vornRepository* entry = vorn_repository_open(s.scene(), name);
        ASSERT_NE(entry, nullptr);
        const auto* stored = static_cast<const int32_t*>(vorn_repository_get_pointer(entry));
        vorn_repository_close(entry);
        ASSERT_NE(stored, nullptr) << name;
        EXPECT_EQ(*stored, offset) << name;
    }
    // Two reservations of 32 bytes in all.
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    EXPECT_EQ(vorn_tls_alloc(*r, 16), std::max(c[0]->memoOffset, o[0]->memoOffset) + 32);
    // The memo of every slot reads empty.
    for (int i = 0; i < vorn_tls_get_count(s.scene()); ++i) {
        const auto* m =
            reinterpret_cast<const TextureRayMemo*>(vorn_tls_get_by_index(s.scene(), i) + c[0]->memoOffset);
        EXPECT_EQ(m->node, nullptr);
    }
    vorn_release_primary_ray(s.scene(), r);
    vorn_call_exit_shaders(s.scene());
    EXPECT_EQ(c[0]->memoOffset, 0);
    EXPECT_EQ(o[0]->memoOffset, 0);
}

TEST(TextureMemo, WithoutPerThreadStorageTheTexturesRenderWithoutAMemo) {
    // A scene whose storage is used up before set-up.
    RayScene s;
    MessageCapture quiet;
    ASSERT_GT(vorn_tls_alloc(s.scene(), 64 * 1024 - 16), 0);
    auto* occ =
        s.make<OcclusionTex>("vorn_occlusion_tex", [](vornScene_api& api) { setFloat(api, "radius", 5.0f); });
    auto* curv = s.make<Curvature>("vorn_curvature", [](vornScene_api& api) { setInt(api, "samples", 4); });
    vorn_test::closedBox(s.api(), "grey", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
    ASSERT_TRUE(s.setup());
    EXPECT_EQ(occ->memoOffset, 0);
    EXPECT_EQ(curv->memoOffset, 0);
    vornRay* r = cast(s.scene(), {0.1, -0.2, 0.5}, {0.05, 0.1, -1});
    for (int i = 0; i < 2; ++i) {
        const Shaded o = shadeAt(occ, *r);
        EXPECT_EQ(o.rays, 8u);
        expectColor(o.color, {0, 0, 0});
        EXPECT_EQ(shadeAt(curv, *r).rays, 4u);
    }
    vorn_release_primary_ray(s.scene(), r);
}

// ---- contour -------------------------------------------------------------------------------

TEST(Contour, InitClampsQualityAndDerivesWidthAndLimits) {
    const struct {
        int32_t quality;
        float outline, part;
        int32_t base;
        float interior, outlineLimit, partLimit, width;
    } cases[] = {{-3, 1.0f, 1.0f, 4, 1.0f, 1.0f, 1.0f, 5.0f},
                 {1, 2.0f, 0.5f, 18, 0.5f, 1.0f, 0.25f, 10.0f},
                 {3, 0.5f, 0.25f, 19, 1.0f, 0.5f, 0.25f, 5.0f},
                 {2000000000, 1.0f, 1.0f, kContourProbeLimit, 1.0f, 1.0f, 1.0f, 5.0f}};
    for (const auto& c : cases) {
        RayScene s;
        auto* con = s.make<ContourTex>("vorn_contour_tex", [&](vornScene_api& api) {
            setInt(api, "contour quality", c.quality);
            setFloat(api, "outline width multiplier", c.outline);
            setFloat(api, "part width multiplier", c.part);
        });
        MessageCapture capture;
        ASSERT_TRUE(s.setup());
        EXPECT_EQ(con->contour_quality, c.quality < 0 ? 0 : c.quality);
        EXPECT_EQ(con->sampleBase, c.base) << c.quality;
        EXPECT_FLOAT_EQ(con->interiorLimit, c.interior);
        EXPECT_FLOAT_EQ(con->outlineLimit, c.outlineLimit);
        EXPECT_FLOAT_EQ(con->partLimit, c.partLimit);
        EXPECT_FLOAT_EQ(con->maxWidth, c.width);
        EXPECT_FLOAT_EQ(con->cosAngle, 0.5f);
        EXPECT_EQ(capture.count_containing("lowered to 4096"), c.base == kContourProbeLimit ? 1 : 0);
    }
}

struct ContourScene : RayScene {
    template <class F>
    explicit ContourScene(F&& parameters) {
        con = make<ContourTex>("vorn_contour_tex", [&](vornScene_api& api) {
            setColor(api, "color", {0.1f, 0.2f, 0.3f});
            setColor(api, "background", {0.9f, 0.8f, 0.7f});
            setBool(api, "use_pixels", false);
            setFloat(api, "contour width", 0.1f);
            parameters(api);
        });
        // Two coplanar squares touching along x = 0, one material.
        vorn_test::quad(api(), "left", "grey", {{-2, -2, 0}, {0, -2, 0}, {0, 2, 0}, {-2, 2, 0}});
        vorn_test::quad(api(), "right", "grey", {{0, -2, 0}, {2, -2, 0}, {2, 2, 0}, {0, 2, 0}});
        ok = con && setup();
    }
    vornRay* at(double x, float importance = 1.0f) {
        vornRay* r = cast(scene(), {x, 0.3, 5}, {0, 0, -1});
        r->importance = importance;
        return r;
    }
    ContourTex* con = nullptr;
    bool ok = false;
};

TEST(Contour, PartBoundaryShowsOnlyWithPartContours) {
    for (bool part : {false, true}) {
        ContourScene s([&](vornScene_api& api) {
            setBool(api, "part contour", part);
            setInt(api, "contour quality", 5);
        });
        ASSERT_TRUE(s.ok);
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            vornRay* r = s.at(-0.005);
            r->reset_samples(seed);
            expectColor(shadeAt(s.con, *r).color,
                        part ? vornColor{0.1f, 0.2f, 0.3f} : vornColor{0.9f, 0.8f, 0.7f});
            vorn_release_primary_ray(s.scene(), r);
        }
        // Far from the boundary nothing shows.
        vornRay* r = s.at(-1.0);
        const Shaded far = shadeAt(s.con, *r);
        expectColor(far.color, {0.9f, 0.8f, 0.7f});
        EXPECT_EQ(far.rays, 29u);
        vorn_release_primary_ray(s.scene(), r);
    }
}

TEST(Contour, ProbeCountFollowsTheImportance) {
    ContourScene s(kNone);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.con->sampleBase, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float importance;
        uint64_t rays;
    } cases[] = {{0.01f, 3}, {1.0f, 9}, {0.25f, 4}, {nan, 3}};
    for (const auto& c : cases) {
        vornRay* r = s.at(-1.0, c.importance);
        EXPECT_EQ(shadeAt(s.con, *r).rays, c.rays) << c.importance;
        vorn_release_primary_ray(s.scene(), r);
    }
}

TEST(Contour, SecondaryHitsAndEmptyWidthsGiveTheBackgroundWithoutRays) {
    ContourScene s(kNone);
    ASSERT_TRUE(s.ok);
    vornRay* r = s.at(-0.005);
    r->depth = 1;
    Shaded shaded = shadeAt(s.con, *r);
    expectColor(shaded.color, {0.9f, 0.8f, 0.7f});
    EXPECT_EQ(shaded.rays, 0u);
    vorn_release_primary_ray(s.scene(), r);

    for (float width : {0.0f, -1.0f}) {
        ContourScene z([&](vornScene_api& api) {
            setFloat(api, "contour width", width);
            setBool(api, "part contour", true);
        });
        ASSERT_TRUE(z.ok);
        vornRay* q = z.at(-0.005);
        shaded = shadeAt(z.con, *q);
        expectColor(shaded.color, {0.9f, 0.8f, 0.7f});
        EXPECT_EQ(shaded.rays, 0u);
        vorn_release_primary_ray(z.scene(), q);
    }
}

// Counts the set-up and release of a map bound to the contour width.
int gInits = 0, gExits = 0;
struct CountingMap : vornShader {
    int init(vornRay&) override {
        ++gInits;
        return 1;
    }
    void exit(vornRay*) override { ++gExits; }
    int evaluate(vornColor& out, vornRay&) override {
        out = vornColor(1.0f);
        return 1;
    }
};
const vornInstaller_shader<CountingMap> kCountingMap(kNoParameters);

TEST(Contour, ABoundRadiusMapIsSetUpAndReleasedOnce) {
    gInits = gExits = 0;
    {
        RayScene s;
        vorn_register_shader(s.scene(), "counting_map", &kCountingMap);
        vornShader* map = vorn_test::shader(s.api(), "counting_map", kNone);
        ASSERT_NE(map, nullptr);
        auto* con = s.make<ContourTex>("vorn_contour_tex", [&](vornScene_api& api) {
            api.parameter("radius_map", VORN_TYPE_SHADER_REF, &map);
        });
        ASSERT_NE(con, nullptr);
        ASSERT_TRUE(s.setup());
        EXPECT_EQ(con->radius_map, map);
        EXPECT_EQ(gInits, 1);
        EXPECT_EQ(gExits, 0);
        vorn_call_exit_shader(s.scene(), con);
        EXPECT_EQ(gExits, 1);
    }
    EXPECT_EQ(gInits, 1);
    EXPECT_EQ(gExits, 1);
}

TEST(Contour, InfoAndGpuBlock) {
    for (bool pixels : {true, false}) {
        RayScene s;
        auto* con = s.make<ContourTex>("vorn_contour_tex", [&](vornScene_api& api) {
            setBool(api, "use_pixels", pixels);
            setFloat(api, "contour width", 0.02f);
        });
        ASSERT_TRUE(s.setup());
        vornRay ray;
        float range[2] = {0.5f, 0.6f};
        EXPECT_EQ(vorn_call_info_shader(&ray, con, 4110, nullptr), 1);
        EXPECT_EQ(vorn_call_info_shader(&ray, con, VORN_QUERY_SIZE_RANGE, range), 1);
        EXPECT_EQ(range[0], pixels ? 0.5f : 0.02f);
        EXPECT_EQ(vorn_call_info_shader(&ray, con, 6, range), 0);
        vornGPU_shader form;
        ASSERT_EQ(con->gpu_program(&form, *s.scene()), 1);
        EXPECT_EQ(form.kind, 4);
        EXPECT_EQ(form.parameters_size, 104u);
        EXPECT_EQ(form.parameters, static_cast<void*>(&con->background));
        EXPECT_EQ(*reinterpret_cast<const int32_t*>(static_cast<char*>(form.parameters) + 80), 9);
    }
    EXPECT_EQ(contourInstaller()->availability(), 0x900);
    EXPECT_EQ(contourInstaller()->flags(), 0x800u);
}

}  // namespace
