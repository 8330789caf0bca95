/*
 * Checks the smoky texture as a blend of two colours weighted by a fractal sum, and its bump as a
 * difference of that same sum. Some tests call colorAt and bumpAt with a point directly, while
 * others go through init, evaluate and bump, where a projector turns the hit into the point. That
 * projector exists only between init and exit. The last test reads the GPU block by byte offset.
 */
#include "patterns/smoky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::Smoky;

vornRay hitAt(const vornVector& p) {
    vornRay ray;
    ray.hit_point = p;
    return ray;
}

TEST(Smoky, LevelsAboveSixteenAreLoweredByInit) {
    Smoky s;
    s.levels = 20;
    vornRay ray;
    s.init(ray);
    EXPECT_EQ(s.levels, 16);
    // init creates the projector and exit releases it and clears the pointer, which evaluate and
    // bump depend on.
    ASSERT_NE(s.projector, nullptr);
    s.exit(nullptr);
    EXPECT_EQ(s.projector, nullptr);
}

TEST(Smoky, BlendRules) {
    Smoky s;
    s.color1 = {0.1f, 0.2f, 0.3f};
    s.color2 = {0.9f, 0.8f, 0.7f};
    s.levels = 0;
    const vornVectorf p{0.37f, 1.21f, -2.5f};
    EXPECT_EQ(s.colorAt(p), s.color1);
    // Fall-off 0 makes V exactly 1 wherever the sum is positive; a huge fall-off drives V above 1.
    s.levels = 5;
    s.fall_off = 0.0f;
    EXPECT_EQ(s.colorAt(p), s.color2);
    s.fall_off = 1.2f;
    // Between black and white the green channel is the blend weight itself, so it can be compared
    // with the fractal directly.
    s.color1 = {0, 0, 0};
    s.color2 = {1, 1, 1};
    const float v = vorn::tex::smokyFractal(p, 5, 1.2f);
    ASSERT_GT(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    EXPECT_FLOAT_EQ(s.colorAt(p).g, v);
    s.bump_height = 0.0f;
    EXPECT_EQ(s.bumpAt(p), (vornVectorf{0, 0, 0}));
}

TEST(Smoky, BumpIsTheFiniteDifferenceOfTheFractal) {
    Smoky s;
    const vornVectorf p{1.3f, -0.4f, 2.2f};
    const vornVectorf b = s.bumpAt(p);
    const float v0 = vorn::tex::smokyFractal(p, 5, 1.2f);
    // The step along y is 0.1, and the factors 0.1 and 10 cancel out, so the bump is about the
    // plain difference. Levels 5 and fall-off 1.2 are written out and must match the defaults,
    // since s is left unset.
    EXPECT_FLOAT_EQ(b.y, (vorn::tex::smokyFractal(p + vornVectorf{0, 0.1f, 0}, 5, 1.2f) - v0) * 0.1f * 10.0f);
}

TEST(Smoky, EvaluatesThroughItsProjector) {
    Smoky s;
    s.scale = 4.0f;  // an unscaled texture matrix
    // These coordinates are exact in float as well as double, so the exact comparison of colours
    // below holds.
    vornRay ray = hitAt({0.25, 0.5, 0.75});
    s.init(ray);
    vornColor c;
    s.evaluate(c, ray);
    EXPECT_EQ(c, s.colorAt({0.25f, 0.5f, 0.75f}));
    s.exit(nullptr);
    // Without a projector: the first colour and no bump.
    s.evaluate(c, ray);
    EXPECT_EQ(c, s.color1);
    // Starts from a vector that is not zero, so a bump that left its output alone would fail.
    vornVectorf b{1, 1, 1};
    s.bump(b, ray);
    EXPECT_EQ(b, (vornVectorf{0, 0, 0}));
}

TEST(Smoky, GpuBlockLayout) {
    Smoky s;
    s.levels = 7;
    s.texture_space = 2;
    s.sync = 1;
    s.scale = 2.0f;
    s.transform_obj_to_uv.translate(1, 2, 3);
    vornGPU_shader form;
    ASSERT_EQ(s.gpu_program(&form, *reinterpret_cast<const vornScene*>(&s)), 1);
    ASSERT_EQ(form.parameters_size, 248u);
    EXPECT_EQ(form.kind, 5);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    int32_t i;
    std::memcpy(&i, b + 24, 4);
    EXPECT_EQ(i, 7);
    std::memcpy(&i, b + 40, 4);
    EXPECT_EQ(i, 2);
    double d;
    std::memcpy(&d, b + 48 + 13 * 8, 8);
    // The matrix of doubles is the stored one, so the y translation is still 2; the float matrix
    // further on holds it scaled, as 4.
    EXPECT_EQ(d, 2.0);
    std::memcpy(&i, b + 176, 4);
    EXPECT_EQ(i, 1);
    float m[16];
    std::memcpy(m, b + 184, 64);
    // Scaled by 4 / 2, transposed: the translation lands in the last column.
    EXPECT_FLOAT_EQ(m[3], 2.0f);
    EXPECT_FLOAT_EQ(m[7], 4.0f);
    EXPECT_FLOAT_EQ(m[11], 6.0f);
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    vorn_free(form.parameters);
}

}  // namespace
