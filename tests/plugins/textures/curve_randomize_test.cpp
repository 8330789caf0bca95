// The curve colours: other geometry passes the colour and warns at set-up, one colour per curve,
// the colour space round trip, the hue wrap, black input and the GPU block.

#include "patterns/curve_randomize.h"

#include <gtest/gtest.h>

#include <cmath>

#include "patterns/host_math.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::CurveRandomize;

// A CurveHit stands in for a traced hit, so CurveRandomize can be called directly, without a
// plug-in or a scene. Its ray carries what the node goes by: the object's flags tell a curve from
// a mesh, and curve_tag picks the random variation. The tests write the parameters in t.f, call
// evaluate through colour() and read back four floats. Two helpers of the node, the hue wrap and
// the normal deviate, are also checked on their own.
struct CurveHit {
    vornObject object;
    vornRay ray;
    explicit CurveHit(int32_t tag, bool curve = true) {
        object.flags = curve ? VORN_OBJECT_CURVES : VORN_OBJECT_TRIMESH;
        ray.hit = true;
        // Points at this struct's own member, so a copied CurveHit would still refer to the object
        // of the one it was copied from.
        ray.hit_object = &object;
        ray.curve_tag = tag;
        ray.curve_arc_length = 0.3f;
        ray.curve_length = 2.0f;
    }
};

// out must have room for four floats: the tests also read the alpha, which lies past the three
// channels of vornColor.
void colour(CurveRandomize& t, vornRay& ray, float* out) {
    t.evaluate(*reinterpret_cast<vornColor*>(out), ray);
}

TEST(CurveRandomize, MeshesPassTheColourAndWarnAtSetUp) {
    vorn_test::MessageCapture capture;
    CurveRandomize t;
    t.f.map[0] = 0.2f, t.f.map[1] = 0.4f, t.f.map[2] = 0.6f, t.f.map[3] = 0.7f;
    // A hue variation is set so that a mesh wrongly treated as a curve would change colour.
    t.f.hue = 0.5f;
    CurveHit mesh(3, false);
    vornMaterial material;
    material.name = "felt";
    mesh.ray.hit_material = &material;
    t.init(mesh.ray);
    // A ray without a hit has no material to name, so the warning says 'unknown'.
    vornRay bare;
    t.init(bare);
    EXPECT_EQ(capture.count("Curve color randomize on material 'felt' only works for curve geoemtry\n"), 1);
    EXPECT_EQ(capture.count("Curve color randomize on material 'unknown' only works for curve geoemtry\n"),
              1);
    CurveHit curve(3);
    t.init(curve.ray);
    // Still the two earlier warnings: a curve adds none.
    EXPECT_EQ(capture.messages().size(), 2u);
    float out[4];
    colour(t, mesh.ray, out);
    EXPECT_EQ(out[0], 0.2f);
    EXPECT_EQ(out[1], 0.4f);
    EXPECT_EQ(out[2], 0.6f);
    EXPECT_EQ(out[3], 0.7f);
}

TEST(CurveRandomize, OneColourPerCurve) {
    CurveRandomize t;
    t.f.map[0] = 0.2f, t.f.map[1] = 0.4f, t.f.map[2] = 0.6f, t.f.map[3] = 1.0f;
    t.f.hue = 0.3f;
    CurveHit a(7), b(7), c(8);
    // Same tag at another point along the curve; the arc length must not affect the colour.
    b.ray.curve_arc_length = 1.7f;
    float x[4], y[4], z[4];
    colour(t, a.ray, x);
    colour(t, b.ray, y);
    colour(t, c.ray, z);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(x[k], y[k]);
    EXPECT_TRUE(x[0] != z[0] || x[1] != z[1] || x[2] != z[2]);
    EXPECT_EQ(x[3], 1.0f);
}

TEST(CurveRandomize, NoVariationIsTheRoundTrip) {
    float h, s, v;
    const float rgb[3] = {0.2f, 0.4f, 0.6f};
    vorn::tex::rgbToHsv(rgb, h, s, v);
    // The maximum is 0.6 and the spread 0.4, so the saturation is 0.4 / 0.6 and the hue, in turns,
    // is (4 + (0.2 - 0.4) / 0.4) / 6 = 0.58333.
    EXPECT_NEAR(h, 0.58333f, 1e-5);
    EXPECT_NEAR(s, 0.66667f, 1e-5);
    EXPECT_NEAR(v, 0.6f, 1e-6);
    CurveRandomize t;
    t.f.map[0] = 0.2f, t.f.map[1] = 0.4f, t.f.map[2] = 0.6f;
    t.f.saturation = t.f.value = 0.0f;
    CurveHit hit(5);
    float out[4];
    colour(t, hit.ray, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], rgb[k], 1e-5);
}

TEST(CurveRandomize, HueWrapsAndBlackStaysBlack) {
    EXPECT_NEAR(vorn::tex::wrapHue(0.95f + 0.1f), 0.05f, 1e-6);
    EXPECT_NEAR(vorn::tex::wrapHue(-0.25f), 0.75f, 1e-6);
    CurveRandomize t;
    // The map is left at its black default. With no value variation the value stays 0, and then no
    // hue or saturation can give a colour.
    t.f.hue = 1.0f, t.f.saturation = 1.0f, t.f.value = 0.0f;
    float out[4];
    for (int tag = 0; tag < 20; ++tag) {
        CurveHit hit(tag);
        colour(t, hit.ray, out);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
        EXPECT_EQ(out[2], 0.0f);
    }
    t.f.value = 0.9f;
    int lit = 0;
    for (int tag = 0; tag < 20; ++tag) {
        CurveHit hit(tag);
        colour(t, hit.ray, out);
        if (out[0] > 0.0f || out[1] > 0.0f || out[2] > 0.0f) ++lit;
    }
    // A deviation may also leave a curve black, so only a share of the 20 has to light up.
    EXPECT_GT(lit, 5);
}

TEST(CurveRandomize, DeviatesHaveTheirSpread) {
    uint64_t s = 12345u;
    double sum = 0.0, sq = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        // Each call advances the state s. With 20000 draws the standard error is about 0.007 for
        // the mean and 0.01 for the variance, well inside the tolerances below, and the fixed seed
        // makes the outcome repeatable.
        const double x = vorn::tex::curveNormal<vorn::tex::HostMath>(s);
        sum += x, sq += x * x;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sq / n, 1.0, 0.05);
}

TEST(CurveRandomize, GpuBlockIsTheParameters) {
    CurveRandomize t;
    vornGPU_shader form;
    ASSERT_EQ(t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&t)), 1);
    EXPECT_EQ(form.parameters_size, 28u);
    EXPECT_EQ(form.kind, 4);
    // The record points into the node instead of copying, so the node must outlive it and nothing
    // is freed here.
    EXPECT_EQ(form.parameters, static_cast<const void*>(&t.f));
}

}  // namespace
