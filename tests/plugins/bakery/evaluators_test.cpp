// The bake illumination module and the evaluators on texel rays of the core's square, against
// closed forms.

#include "evaluators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "bake_scenes.h"
#include "illum_module.h"
#include "texel_sampler.h"
#include "uv_mesh.h"
#include "vorn/material.h"

namespace {

using namespace vorn::bake;

// Channels one after the other.
struct Registry : ChannelRegistry {
    std::map<int32_t, int32_t> offsets;
    int32_t floats = 0;
    TextureId create_channel(int components, const char*) override {
        const TextureId id = TextureId::create();
        offsets[id.value] = floats;
        floats += components;
        return id;
    }
    int32_t channel_offset(TextureId id) override {
        auto it = offsets.find(id.value);
        return it == offsets.end() ? -1 : it->second;
    }
    int32_t floats_per_texel() const override { return floats; }
};

// The 2 m square of "vorn_diffuse" 0.3 at z = 0 with whatever else a test adds, at 100 x 100.
struct Bake {
    vorn_test::Session s{"vornbsdf.so"};
    vornObject* floor = nullptr;
    std::unique_ptr<UvMesh> uv;
    std::unique_ptr<TexelSampler> sampler;
    IllumModule module;
    vornRay* ray = nullptr;

    template <class Extra>
    explicit Bake(Extra extra) {
        vorn_test::grey(s.api(), "grey", 0.3f);
        bake_test::square(s.api(), "floor", "grey");
        bake_test::camera_above(s.api());
        extra(s.api());
        s.api().end_scene();
        s.render->setup(VORN_SETUP_ALL);
        floor = vorn_object_find(s.scene(), "floor");
        uv = std::make_unique<UvMesh>(floor);
        sampler = std::make_unique<TexelSampler>(uv.get(), floor, 100, 100,
                                                 UvWindow{1.2f, 1.2f, -0.1f, -0.1f}, 1.5f);
        sampler->build(s.scene());
        module.init(*s.scene());
        ray = vorn_get_primary_ray(s.scene(), 0, 0);
        ray->reset_samples(12345);
    }
    ~Bake() {
        module.exit(*s.scene());
        if (ray) vorn_release_primary_ray(s.scene(), ray);
    }
    // The value an evaluator writes at texel (x, y) of the 1 x 1 window over the square.
    template <class E, class... Args>
    std::vector<float> at(int x, int y, int components, Args... args) {
        Registry r;
        const TextureId id = r.create_channel(components, "c");
        E e(id, args...);
        e.bind(r);
        e.set_illum(&module);
        TexelSampler inside(uv.get(), floor, 100, 100, {}, 1.5f);
        inside.build(s.scene());
        bake_test::Record rec(*ray, r.floats);
        if (!inside.setup_ray(*ray, x, y, 1)) return {};
        e.evaluate(*ray);
        return rec.values;
    }
};

void nothing(vornScene_api&) {}

double expected_direct(double x, double y) {  // I cos / (pi d^2), I = 10 W/sr at 2 m
    const double d2 = x * x + y * y + 4.0;
    return 10.0 * (2.0 / std::sqrt(d2)) / (M_PI * d2);
}

TEST(BakeIllumination, DirectIrradianceOfAPointLightIsItsClosedForm) {
    Bake b([](vornScene_api& api) { bake_test::point_light(api, {0, 0, 2}, 10.0f); });
    ASSERT_EQ(b.module.emitters().size(), 1u);
    struct Case {
        int x, y;
        double expected;
    } cases[] = {{74, 49, 0.729123}, {49, 49, 0.795715}};
    for (const Case& c : cases) {
        const auto v = b.at<IrradianceEvaluator>(c.x, c.y, 3, false);
        ASSERT_EQ(v.size(), 3u);
        const double px = -1 + 2 * (c.x + 0.5) / 100, py = 1 - 2 * (c.y + 0.5) / 100;
        EXPECT_NEAR(expected_direct(px, py), c.expected, 1e-6);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.expected, 1e-5 * c.expected) << c.x;
    }
}

TEST(BakeIllumination, ShadowsAndScenesWithoutEmittersGiveNothing) {
    Bake blocked([](vornScene_api& api) {
        bake_test::point_light(api, {0, 0, 2}, 10.0f);
        bake_test::square(api, "shade", "grey", 0.5, 1.0);
    });
    EXPECT_EQ(blocked.at<IrradianceEvaluator>(49, 49, 3, false)[0], 0.0f);
    Bake dark(nothing);
    EXPECT_TRUE(dark.module.emitters().empty());
    EXPECT_EQ(dark.at<IrradianceEvaluator>(49, 49, 3, false)[1], 0.0f);
    // The scene's own module finds nothing that reflects towards the square.
    EXPECT_EQ(dark.at<IrradianceEvaluator>(49, 49, 3, true)[0], 0.0f);
}

TEST(BakeIllumination, EmittingSquaresLightFromTheirFrontOrFromBothSides) {
    // A 2 cm square of radiance 1 at 2 m facing up, away from the texel below it.
    const double area = 0.02 * 0.02;
    for (bool two_sided : {false, true}) {
        Bake b([two_sided](vornScene_api& api) {
            bake_test::emitter(api, "glow", 1.0f, two_sided);
            bake_test::square(api, "panel", "glow", 0.01, 2.0, -0.01, 0.01);
        });
        ASSERT_EQ(b.module.emitters().size(), 1u);
        const auto v = b.at<IrradianceEvaluator>(49, 49, 3, false);
        // L A cos cos / (pi d^2) with both cosines 1 at the texel right below the centre.
        const double expected = two_sided ? area / (M_PI * 4.0) : 0.0;
        EXPECT_NEAR(v[0], expected, 1e-3 * area / (M_PI * 4.0)) << two_sided;
    }
}

// A scene module whose indirect light is a known colour.
struct FixedIndirect : vornIllum_api {
    int compute_indirect(vornColor& out, vornRay&) override {
        out = vornColor(0.25f, 0.5f, 0.75f);
        return 1;
    }
};

TEST(BakeIllumination, IndirectLightComesFromTheScenesModule) {
    Bake b(nothing);
    FixedIndirect fixed;
    vornIllum_api* own = b.s.scene()->illum;
    b.s.scene()->illum = &fixed;
    const auto v = b.at<IrradianceEvaluator>(49, 49, 3, true);
    b.s.scene()->illum = own;
    EXPECT_EQ(v[0], 0.25f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 0.75f);
}

TEST(BakeEvaluators, LitDiffuseIsLightTimesAlbedoOverPi) {
    Bake b([](vornScene_api& api) { bake_test::point_light(api, {0, 0, 2}, 10.0f); });
    vornShader* grey = b.floor->material->surface();
    const auto front = b.at<LitDiffuseEvaluator>(49, 49, 3, grey, false);
    EXPECT_NEAR(front[0], 0.795715 * 0.3 / M_PI, 1e-5 * 0.076);
    // Two-sided: the back side looks away from the light.
    const auto back = b.at<LitDiffuseEvaluator>(49, 49, 3, grey, true);
    EXPECT_EQ(back[0], 0.0f);
}

TEST(BakeEvaluators, OcclusionThicknessTriangleColourAndMask) {
    Bake open(nothing);
    EXPECT_EQ(open.at<OcclusionEvaluator>(49, 49, 1)[0], 1.0f);
    EXPECT_EQ(open.at<ThicknessEvaluator>(49, 49, 1)[0], 0.0f);
    Bake covered([](vornScene_api& api) { bake_test::square(api, "lid", "grey", 2.0, 0.01); });
    EXPECT_EQ(covered.at<OcclusionEvaluator>(49, 49, 1)[0], 0.0f);

    // Triangle 0 (texel (10, 10) lies in triangle 1 of the square, (90, 90) in triangle 0).
    const auto c0 = open.at<SurfaceInfoEvaluator>(90, 90, 3, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c0[k], 0x1p-33f);
    float again[3];
    triangleColor(0, again);
    EXPECT_EQ(again[0], 0x1p-33f);
    const auto c1 = open.at<SurfaceInfoEvaluator>(10, 10, 3, 3);
    EXPECT_NE(c1[0], c0[0]);

    // Mask: inside 1; margin texels of a wider window 0.
    EXPECT_EQ(open.at<SurfaceInfoEvaluator>(50, 50, 1, 4)[0], 1.0f);
    Registry r;
    const TextureId id = r.create_channel(1, "mask");
    SurfaceInfoEvaluator mask(id, 4);
    mask.bind(r);
    bake_test::Record rec(*open.ray, 1);
    ASSERT_TRUE(open.sampler->setup_ray(*open.ray, 7, 50, 1));
    mask.evaluate(*open.ray);
    EXPECT_EQ(rec.values[0], 0.0f);

    // Barycentrics and derivatives of the square's texel (74, 49).
    const auto bary = open.at<SurfaceInfoEvaluator>(74, 49, 3, 0);
    EXPECT_GE(bary[0], 0.0f);
    EXPECT_LE(bary[0] + bary[1], 1.0f);
    const auto du = open.at<SurfaceInfoEvaluator>(74, 49, 3, 1);
    EXPECT_NEAR(du[0], 1.0f, 1e-6);
    EXPECT_NEAR(du[1], 0.5f, 1e-6);
}

TEST(BakeEvaluators, OffsetsThatDoNotFitTheRecordAreRefused) {
    Registry r;
    const TextureId small = r.create_channel(1, "one");
    OcclusionEvaluator fits(small);
    fits.bind(r);
    EXPECT_EQ(fits.offset(), 0);
    IrradianceEvaluator wide(small, false);  // three floats where the record has one
    wide.bind(r);
    EXPECT_EQ(wide.offset(), -1);
    OcclusionEvaluator unknown(TextureId{-5});
    unknown.bind(r);
    EXPECT_EQ(unknown.offset(), -1);
}

TEST(BakeEvaluators, ConcentricDiskKeepsPointsInTheDisk) {
    float x, y;
    concentricDisk(0.5f, 0.5f, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    concentricDisk(1.0f, 0.5f, x, y);
    EXPECT_NEAR(x, 1.0f, 1e-6);
    EXPECT_NEAR(y, 0.0f, 1e-6);
    for (float a : {0.0f, 0.13f, 0.77f, 0.999f})
        for (float b : {0.0f, 0.4f, 0.9f}) {
            concentricDisk(a, b, x, y);
            EXPECT_LE(x * x + y * y, 1.0f + 1e-5f);
        }
}

}  // namespace
