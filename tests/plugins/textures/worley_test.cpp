// The Worley texture: its measured range and GPU block, the corrections of init, the contrast and
// level edge cases, the bump and the projector's lifecycle.

#include "patterns/worley.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::Worley;

struct Plain : texture_test::PlainTexture<Worley> {
    explicit Plain(void (*set)(Worley&) = nullptr, float scale = 1.0f) : PlainTexture(scale, nullptr, set) {}
};

float blockFloat(const unsigned char* b, int offset) {
    float v;
    std::memcpy(&v, b + offset, 4);
    return v;
}

TEST(Worley, RadicalInverses) {
    EXPECT_EQ(vorn::tex::radicalInverse2(0), 0.0f);
    EXPECT_EQ(vorn::tex::radicalInverse2(1), 0.5f);
    EXPECT_EQ(vorn::tex::radicalInverse2(6), 0.375f);
    EXPECT_EQ(vorn::tex::radicalInverse3(0), 0.0f);
    EXPECT_FLOAT_EQ(vorn::tex::radicalInverse3(1), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(vorn::tex::radicalInverse3(5), 2.0f / 3.0f + 1.0f / 9.0f);
}

TEST(Worley, DefaultBlockAfterInit) {
    Worley t;  // scale 0.01
    vornRay ray;
    t.init(ray);
    vornGPU_shader g{};
    ASSERT_EQ(t.gpu_program(&g, *reinterpret_cast<const vornScene*>(&t)), 1);
    ASSERT_EQ(g.parameters_size, 304u);
    EXPECT_EQ(g.kind, VORN_GPU_BLOCK_COPY);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    EXPECT_NEAR(blockFloat(b, 216), -2.0170724f, 2.1e-5);
    EXPECT_NEAR(blockFloat(b, 220), 0.3359538f, 0.4e-5);
    EXPECT_NEAR(blockFloat(b, 224), 0.4249847f, 0.5e-5);
    EXPECT_EQ(blockFloat(b, 228), 1.0f / 0.01f);
    EXPECT_EQ(blockFloat(b, 228), 100.0f);
    EXPECT_EQ(blockFloat(b, 232), 1.0f);
    EXPECT_EQ(blockFloat(b, 40), 0.0f);
    EXPECT_EQ(blockFloat(b, 44), 1.0f);
    // The identity, transposed, as floats.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(blockFloat(b, 240 + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << k;
    vorn_free(g.parameters);
    t.exit(nullptr);
}

TEST(Worley, ReversedLowAndHighAreReplaced) {
    Plain s([](Worley& t) { t.low = 0.8f, t.high = 0.2f; });
    EXPECT_EQ(s.t.low, 0.0f);
    EXPECT_EQ(s.t.high, 1.0f);
    vornGPU_shader g{};
    ASSERT_EQ(s.t.gpu_program(&g, *reinterpret_cast<const vornScene*>(&s.t)), 1);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    EXPECT_EQ(blockFloat(b, 40), 0.0f);
    EXPECT_EQ(blockFloat(b, 44), 1.0f);
    vorn_free(g.parameters);
}

TEST(Worley, EdgeSettingsGiveOneColour) {
    const auto points = texture_test::randomPoints(64, 3u, 10.0f);
    struct Case {
        void (*set)(Worley&);
        vornColor expected;
    } cases[] = {
        {[](Worley& t) { t.contrast = 0.0f; }, {1, 1, 1}},
        {[](Worley& t) { t.levels = 0; }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Plain s(c.set);
        for (const vornVectorf& p : points) EXPECT_TRUE(texture_test::same(s.color(p), c.expected));
    }
    Plain levels0([](Worley& t) { t.levels = 0; });
    EXPECT_EQ(levels0.t.rangeLow, 0.0f);
    EXPECT_EQ(levels0.t.rangeHigh, 0.0f);
}

TEST(Worley, ScaleZeroActsAsOne) {
    Plain zero(nullptr, 0.0f), one(nullptr, 1.0f);
    EXPECT_EQ(zero.t.inverseScale, 1.0f);
    for (const vornVectorf& p : texture_test::randomPoints(32, 9u, 10.0f))
        EXPECT_TRUE(texture_test::same(zero.color(p), one.color(p)));
}

TEST(Worley, ColourFollowsTheNormalisedField) {
    Plain s;
    const vornColor c = s.color({0.3f, 0.7f, 1.9f});
    const float v = s.t.evaluate(vorn::tex::hd::vec3(0.3f, 0.7f, 1.9f));
    const float f = (v - s.t.rangeLow) * s.t.rangeScale;
    EXPECT_NEAR(c.r, f, 1e-6);
    EXPECT_EQ(c.r, c.g);
    EXPECT_EQ(c.g, c.b);
}

TEST(Worley, BumpIsTheForwardDifferenceAlongTheSurface) {
    Plain s;
    const vornVectorf p{0.3f, 0.7f, 1.9f};
    const vornVectorf b = s.bump(p);
    const auto g = vorn::computeBumpGradient(s.t, vorn::tex::hd::vec3(p.x, p.y, p.z), 1.0f);
    EXPECT_NEAR(b.x, g.x, 1e-4);
    EXPECT_NEAR(b.y, g.y, 1e-4);
    EXPECT_NEAR(b.z, 0.0f, 1e-6);  // the normal's part removed
    Plain flat([](Worley& t) { t.bump_height = 0.0f; });
    const vornVectorf z = flat.bump(p);
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 0.0f);
}

TEST(Worley, ReinitAndExitReleaseTheProjector) {
    {
        Worley t;
        vornRay ray;
        t.init(ray);
        t.init(ray);
        EXPECT_NE(t.projector, nullptr);
        t.exit(nullptr);
        EXPECT_EQ(t.projector, nullptr);
        t.init(ray);
        EXPECT_NE(t.projector, nullptr);
    }
}

TEST(Worley, WithoutAProjectorFirstColourAndNoBump) {
    Worley t;
    t.color_1 = {0.25f, 0.5f, 0.75f};
    vornRay ray;
    vornColor c;
    t.evaluate(c, ray);
    EXPECT_TRUE(texture_test::same(c, t.color_1));
    vornVectorf b{1, 1, 1};
    t.bump(b, ray);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
}

}  // namespace
