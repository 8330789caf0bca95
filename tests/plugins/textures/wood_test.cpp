// The wood texture: rings by the distance from the axis, the sign of the ring fraction, the smooth
// step with equal edges, the bump, the size-range query and the GPU block.

#include "patterns/wood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace {

using vorn::tex::WoodNode;
using vorn::tex::hd::vec3;

void noNoise(WoodNode& t) {
    t.ring_noise = 0.0f, t.axial_noise = 0.0f, t.color_noise = 0.0f;
}

TEST(Wood, SmoothStepWithEqualEdgesIsAStep) {
    EXPECT_EQ(vorn_smooth_step(0.8f, 0.8f, 0.79f), 0.0f);
    EXPECT_EQ(vorn_smooth_step(0.8f, 0.8f, 0.8f), 1.0f);
    EXPECT_EQ(vorn_smooth_step(0.8f, 0.8f, 0.9f), 1.0f);
    EXPECT_EQ(vorn_smooth_step(0.0f, 1.0f, -1.0f), 0.0f);
    EXPECT_EQ(vorn_smooth_step(0.0f, 1.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(vorn_smooth_step(0.0f, 1.0f, 0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(vorn_smooth_step(1.0f, 3.0f, 2.0f), 0.5f);
}

TEST(Wood, OneInstallerWithElevenRecords) {
    const vornParameter_info* p = vorn::tex::woodInstaller()->parameter_info();
    int n = 0;
    while (p[n].type != VORN_TYPE_NONE) ++n;
    EXPECT_EQ(n, 11);
    EXPECT_STREQ(p[2].name, "ring width");
}

TEST(Wood, WithoutNoiseRingsFollowTheAxisDistance) {
    texture_test::PlainTexture<WoodNode> s(1.0f, noNoise, nullptr);
    const WoodNode& t = s.t;
    // Texture point = 4 (x, y, z) for scale 1.
    auto at = [&](float x, float y, float z) { return s.color({x / 4, y / 4, z / 4}); };
    EXPECT_TRUE(texture_test::same(at(0, 0, 0), t.color1));  // r = 1, h = 0
    EXPECT_TRUE(texture_test::same(at(0, 7, 0), t.color1));  // along the axis
    const float x = std::sqrt(1.825f * 1.825f - 1.0f);       // r = 1.825, h = 0.825
    EXPECT_TRUE(texture_test::same(at(x, 3, 0), t.color2));
    const float c = std::sqrt(0.5f) * x;  // same r off the x axis
    EXPECT_TRUE(texture_test::same(at(c, -2, c), t.color2));
    for (float r : {1.3f, 1.55f, 2.2f}) {
        const float q = std::sqrt(r * r - 1.0f);
        const vornColor a = at(q, 0, 0), b = at(0, 5, q), d = at(-q * 0.6f, 1, q * 0.8f);
        EXPECT_NEAR(a.r, b.r, 1e-6) << r;
        EXPECT_NEAR(a.r, d.r, 1e-6) << r;
    }
}

TEST(Wood, NegativeRingFractionGivesTheFirstColour) {
    WoodNode t;
    noNoise(t);
    t.axial_noise = -50.0f;
    int seen = 0;
    for (const vornVectorf& p : texture_test::randomPoints(200, 7u, 20.0f)) {
        const float a = vorn_noise({p.x * 0.15f, p.y * 0.15f, p.z * 0.15f}) * t.axial_noise;
        const float r = std::sqrt(p.x * p.x + p.z * p.z + 1.0f);
        if (!(r + a < -0.01f)) continue;
        ++seen;
        float out[3];
        t.color(vec3(p.x, p.y, p.z), out);
        EXPECT_EQ(out[0], t.color1.r);
        EXPECT_EQ(out[1], t.color1.g);
        EXPECT_EQ(out[2], t.color1.b);
    }
    EXPECT_GT(seen, 10);
}

TEST(Wood, FlatWithoutBumpHeight) {
    texture_test::PlainTexture<WoodNode> s(
        1.0f, [](WoodNode& t) { t.bump_height = 0.0f; }, nullptr);
    for (const vornVectorf& p : texture_test::randomPoints(20, 5u, 2.0f)) {
        const vornVectorf b = s.bump(p);
        EXPECT_EQ(b.x, 0.0f);
        EXPECT_EQ(b.y, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
    }
}

TEST(Wood, BumpIsTheProfileGradientInTextureSpace) {
    texture_test::PlainTexture<WoodNode> s(1.0f, nullptr, nullptr);
    const vornVectorf p{0.3f, 0.2f, 0.1f};
    const vornVectorf b = s.bump(p);
    const auto q = vec3(4 * p.x, 4 * p.y, 4 * p.z);
    const float f0 = s.t.profile(q), k = s.t.bump_height * 10.0f;
    EXPECT_NEAR(b.x, (s.t.profile(vec3(q.x + 0.1f, q.y, q.z)) - f0) * k, 1e-5);
    EXPECT_NEAR(b.z, (s.t.profile(vec3(q.x, q.y, q.z + 0.1f)) - f0) * k, 1e-5);
}

TEST(Wood, SizeRangeQueryOnly) {
    WoodNode t;  // scale 0.005
    float range[2] = {0.01f, 0.002f};
    EXPECT_TRUE(t.info(nullptr, VORN_QUERY_SIZE_RANGE, range));
    EXPECT_EQ(range[0], 0.005f);
    EXPECT_EQ(range[1], 0.005f);
    float kept[2] = {0.01f, 0.002f};
    EXPECT_FALSE(t.info(nullptr, VORN_QUERY_SOURCE_UV, kept));
    EXPECT_EQ(kept[0], 0.01f);
    EXPECT_EQ(kept[1], 0.002f);
}

TEST(Wood, GpuBlock) {
    WoodNode t;
    vornGPU_shader g{};
    ASSERT_EQ(t.gpu_program(&g, *reinterpret_cast<const vornScene*>(&t)), 1);
    ASSERT_EQ(g.parameters_size, 256u);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    EXPECT_EQ(std::memcmp(b, &t.color1, 192), 0);
    float m[16];
    std::memcpy(m, b + 192, sizeof m);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], k == 15 ? 1.0f : (k % 5 == 0 ? 800.0f : 0.0f)) << k;
    vorn_free(g.parameters);
}

TEST(Wood, WithoutAProjectorFirstColourAndNoBump) {
    WoodNode t;
    vornRay ray;
    vornColor c;
    t.evaluate(c, ray);
    EXPECT_TRUE(texture_test::same(c, t.color1));
    vornVectorf b{1, 1, 1};
    t.bump(b, ray);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
}

}  // namespace
