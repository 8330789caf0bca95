// The sawn-wood texture: its seeded set-up (ring offsets, ring table), the GPU block, the seasonal
// colour cycle, the grain fade, the knots and the bump.

#include "patterns/wood2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::Wood2Node;
using vorn::tex::hd::vec3;

// No noise, grain or ring variation: the ring coordinate is the radius sqrt(x^2 + z^2 + 1).
void plain(Wood2Node& t) {
    t.ring_noise = t.axial_noise = t.color_noise = t.seasonal_color_noise = 0.0f;
    t.axial_graininess = t.ring_graininess = 0.0f;
    t.grain_color_bleed = 0.0f;
}

void expectColor(const float* c, const vornColor& e, float tolerance) {
    EXPECT_NEAR(c[0], e.r, tolerance);
    EXPECT_NEAR(c[1], e.g, tolerance);
    EXPECT_NEAR(c[2], e.b, tolerance);
}

TEST(Wood2, SeedZeroRingOffsets) {
    Wood2Node t;
    vornRay ray;
    t.init(ray);
    EXPECT_NEAR(t.ring_offset[0], 1.56810403f, 1e-6);
    EXPECT_NEAR(t.ring_offset[1], 9.07663536f, 1e-6);
    EXPECT_NEAR(t.ring_offset[2], 5.7515831f, 1e-6);
    Wood2Node u;  // the same parameters give the same set-up
    u.init(ray);
    EXPECT_EQ(std::memcmp(t.ring_offset, u.ring_offset, sizeof t.ring_offset + sizeof t.ring_table), 0);
    t.exit(nullptr), u.exit(nullptr);
}

// Every interior entry c splits the dyadic interval around it; answers the smallest and largest
// split fraction.
void splitRange(const Wood2Node& t, float& lo, float& hi) {
    lo = 1.0f, hi = 0.0f;
    for (int c = 1; c < 256; ++c) {
        const int half = c & -c;
        const float f =
            (t.ring_table[c] - t.ring_table[c - half]) / (t.ring_table[c + half] - t.ring_table[c - half]);
        lo = std::fmin(lo, f), hi = std::fmax(hi, f);
    }
}

TEST(Wood2, RingTable) {
    vornRay ray;
    Wood2Node even;
    even.init(ray);
    for (int k = 0; k <= 256; ++k) EXPECT_EQ(even.ring_table[k], static_cast<float>(k) / 256.0f) << k;
    Wood2Node varied;
    varied.ring_spacing_variation = 1.0f;
    varied.init(ray);
    EXPECT_NEAR(varied.ring_table[1], 0.00155241857f, 1e-7);
    EXPECT_NEAR(varied.ring_table[128], 0.648921192f, 1e-7);
    EXPECT_NEAR(varied.ring_table[255], 0.998366535f, 1e-7);
    EXPECT_EQ(varied.ring_table[256], 1.0f);
    float lo, hi;
    splitRange(varied, lo, hi);
    EXPECT_GE(lo, 0.25f - 1e-4f);
    EXPECT_LE(hi, 0.75f + 1e-4f);
    Wood2Node wild;  // beyond the interface's range the splits are held within [0.15, 0.85]
    wild.ring_spacing_variation = 5.0f;
    wild.init(ray);
    splitRange(wild, lo, hi);
    // The deepest intervals are a few ulps wide, so their fractions carry rounding.
    EXPECT_GE(lo, 0.145f);
    EXPECT_LE(hi, 0.855f);
    for (int k = 0; k < 256; ++k) EXPECT_LT(wild.ring_table[k], wild.ring_table[k + 1]) << k;
    even.exit(nullptr), varied.exit(nullptr), wild.exit(nullptr);
}

TEST(Wood2, SetUpReciprocalsAndBranchScale) {
    Wood2Node t;
    t.branch_scale = -1.0f, t.ring_width = 0.0f, t.grain_scale = 0.5f, t.scale = 0.0f;
    vornRay ray;
    t.init(ray);
    EXPECT_EQ(t.branch_scale, 1.0f);
    EXPECT_EQ(t.inv_branch_scale, 1.0f);
    EXPECT_EQ(t.inv_ring_width, 1.0f);
    EXPECT_EQ(t.grain_frequency, 0.5f);
    EXPECT_EQ(t.point_scale, 1.0f);
    t.exit(nullptr);
}

TEST(Wood2, GpuBlock) {
    Wood2Node t;
    t.transform_obj_to_uv.translate(1, 2, 3);
    vornRay ray;
    t.init(ray);
    vornGPU_shader g{};
    ASSERT_EQ(t.gpu_program(&g, *reinterpret_cast<const vornScene*>(&t)), 1);
    ASSERT_EQ(g.parameters_size, 1440u);
    EXPECT_EQ(g.kind, 5);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    EXPECT_EQ(std::memcmp(b, &t.winter, 1376), 0);
    float f;
    std::memcpy(&f, b + 332, 4);
    EXPECT_EQ(f, t.ring_offset[0]);
    std::memcpy(&f, b + 344 + 4 * 128, 4);
    EXPECT_EQ(f, 0.5f);
    float m[16];
    std::memcpy(m, b + 1376, sizeof m);
    const float expected[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};  // unscaled, transposed
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], expected[k]) << k;
    vorn_free(g.parameters);
    t.exit(nullptr);
}

TEST(Wood2, SeasonalColourWithoutNoiseSurvivesTheHsvRoundTrip) {
    Wood2Node t;
    for (const vornColor& c : {t.winter, t.spring, t.summer, t.fall, t.knot_border}) {
        float hsv[3], back[3];
        Wood2Node::rgbToHsv(&c.r, hsv);
        EXPECT_GE(hsv[0], 0.0f);
        EXPECT_LT(hsv[0], 1.0f);
        Wood2Node::hsvToRgb(hsv, back);
        expectColor(back, c, 1e-6f);
    }
}

// With grain, bleed and colour noise 0 the season is the ring band alone: K' = K^(1/ring_width).
TEST(Wood2, RingBandPicksTheSeason) {
    texture_test::PlainTexture<Wood2Node> s(1.0f, plain, nullptr);
    Wood2Node& t = s.t;
    const auto zero = vec3(0, 0, 0);
    float c[3];
    vorn::tex::Wood2Ring r = t.ringColor(7.0f, zero, zero, 0.0f, c);  // K' = 0
    EXPECT_EQ(r.s, 0.0f);
    expectColor(c, t.winter, 1e-6f);
    r = t.ringColor(7.0f + std::sqrt(0.5f), zero, zero, 0.0f, c);  // K' = 0.5
    EXPECT_NEAR(r.s, 2.0f, 1e-5);
    expectColor(c, t.summer, 1e-5f);
    t.inv_ring_width = 0.0f;  // K' = 1
    r = t.ringColor(7.3f, zero, zero, 0.0f, c);
    EXPECT_EQ(r.s, 0.0f);
    expectColor(c, t.winter, 1e-6f);
}

TEST(Wood2, RingCoordinate) {
    texture_test::PlainTexture<Wood2Node> s(1.0f, nullptr,
                                            [](Wood2Node& t) { t.ring_spacing_variation = 1.0f; });
    const Wood2Node& t = s.t;
    EXPECT_FLOAT_EQ(t.ringCoordinate(128.0f), t.ring_table[128] * 256.0f);
    EXPECT_FLOAT_EQ(t.ringCoordinate(255.5f), (t.ring_table[255] + t.ring_table[256]) * 128.0f);
    EXPECT_FLOAT_EQ(t.ringCoordinate(256.0f + 128.0f), (t.ring_table[128] + 1.0f) * 256.0f);
    EXPECT_GT(t.ringCoordinate(-0.5f), 0.0f);  // cycle 0, remainder near 256
    EXPECT_EQ(t.ringCoordinate(NAN), 0.0f);
}

TEST(Wood2, GrainFadeOnTheAxis) {
    EXPECT_EQ(Wood2Node::grainFade(1.0f, 1.0f), 0.15625f);
    EXPECT_EQ(Wood2Node::grainFade(5.0f, 25.0f), 1.0f);
    EXPECT_NEAR(Wood2Node::grainFade(2.0f, 4.0f), 0.5f, 1e-6);
}

TEST(Wood2, WithoutKnotsTheTrunkColour) {
    for (int which = 0; which < 2; ++which) {
        texture_test::PlainTexture<Wood2Node> s(
            1.0f, nullptr,
            which ? [](Wood2Node& t) { t.knot_age = 0.0f; } : [](Wood2Node& t) { t.knot_density = 0.0f; });
        for (const vornVectorf& p : texture_test::randomPoints(50, 3u, 400.0f)) {
            const vornColor c = s.color(p);
            float trunk[3];
            s.t.trunkColor(vec3(p.x * 4, p.y * 4, p.z * 4), trunk);
            EXPECT_EQ(c.r, trunk[0]);
            EXPECT_EQ(c.g, trunk[1]);
            EXPECT_EQ(c.b, trunk[2]);
        }
    }
}

TEST(Wood2, FlatWithoutBumpHeights) {
    for (float density : {0.0f, 1.0f}) {
        texture_test::PlainTexture<Wood2Node> s(1.0f, nullptr, nullptr);
        s.t.grain_bump_height = s.t.ring_bump_height = 0.0f, s.t.knot_density = density, s.t.knot_age = 10.0f;
        int knotted = 0;
        for (const vornVectorf& p : texture_test::randomPoints(200, 9u, 30.0f)) {
            EXPECT_TRUE(texture_test::same(s.bump(p), vornVectorf{0, 0, 0}));
            if (density > 0 && s.t.knot(vec3(p.x * 4, p.y * 4, p.z * 4)).A > 0) ++knotted;
        }
        if (density > 0) {
            EXPECT_GT(knotted, 0);
        }
    }
}

TEST(Wood2, BumpIsTheHeightGradient) {
    texture_test::PlainTexture<Wood2Node> s(1.0f, nullptr, [](Wood2Node& t) { t.knot_density = 0.5f; });
    int nonzero = 0;
    for (const vornVectorf& p : texture_test::randomPoints(20, 4u, 20.0f)) {
        const vornVectorf b = s.bump(p);
        const auto q = vec3(4 * p.x, 4 * p.y, 4 * p.z);
        const float h0 = s.t.height(q);
        EXPECT_NEAR(b.x, (s.t.height(vec3(q.x + 0.01f, q.y, q.z)) - h0) * 10.0f, 1e-5);
        EXPECT_NEAR(b.y, (s.t.height(vec3(q.x, q.y + 0.01f, q.z)) - h0) * 10.0f, 1e-5);
        if (b.x != 0 || b.y != 0 || b.z != 0) ++nonzero;
    }
    EXPECT_GT(nonzero, 10);
}

// A knot cell's branch seen at its middle, on its axis: inside the core the point shows the knot
// colour times the branch's own ring colour, fully covering the trunk.
TEST(Wood2, InsideAKnotCore) {
    texture_test::PlainTexture<Wood2Node> s(1.0f, plain, [](Wood2Node& t) {
        t.knot_density = 1.0f, t.knot_age = 10.0f, t.knot_distortion = 0.0f;
    });
    const Wood2Node& t = s.t;
    int found = 0;
    for (int X = -3; X <= 3 && found < 3; ++X) {
        for (int Y = -1; Y <= 1 && found < 3; ++Y) {
            const vorn::tex::Wood2Branch b = t.branch(X, Y, 1);
            ASSERT_TRUE(b.exists);
            const auto mid = vorn::tex::hd::add(b.S, vorn::tex::hd::mul(b.a, b.len * 0.5f));
            if (vorn::tex::hd::cellFloor(mid.x * 0.1f) != X || vorn::tex::hd::cellFloor(mid.y * 0.02f) != Y ||
                vorn::tex::hd::cellFloor(mid.z * 0.1f) != 1 || !(b.R > 1.5f))
                continue;
            ++found;
            const auto w = t.knot(mid);
            EXPECT_EQ(w.A, 1.0f);
            float ring[3];
            const float br = t.ringCoordinate(1.0f);  // on the axis: radius 1
            const auto B = vec3(0, b.len * 0.5f * t.inv_branch_scale, 0);
            t.ringColor(br, B, B, 0.0f, ring);
            EXPECT_NEAR(w.color[0], t.knot_color.r * ring[0], 1e-4);
            EXPECT_NEAR(w.color[1], t.knot_color.g * ring[1], 1e-4);
            EXPECT_NEAR(w.color[2], t.knot_color.b * ring[2], 1e-4);
            float c[3];
            t.color(mid, c);
            EXPECT_NEAR(c[0], w.color[0], 1e-6);
        }
    }
    EXPECT_GT(found, 0);
}

TEST(Wood2, FarFromBranchesNothingMoves) {
    texture_test::PlainTexture<Wood2Node> s(1.0f, nullptr, [](Wood2Node& t) { t.knot_density = 1e-9f; });
    for (const vornVectorf& p : texture_test::randomPoints(30, 2u, 300.0f)) {
        const auto w = s.t.knot(vec3(p.x, p.y, p.z));
        EXPECT_EQ(w.A, 0.0f);
        EXPECT_TRUE(w.displacement.x == 0 && w.displacement.y == 0 && w.displacement.z == 0);
    }
}

TEST(Wood2, WithoutAProjectorWinterAndNoBump) {
    Wood2Node t;
    vornRay ray;
    vornColor c;
    t.evaluate(c, ray);
    EXPECT_TRUE(texture_test::same(c, t.winter));
    vornVectorf b{1, 1, 1};
    t.bump(b, ray);
    EXPECT_TRUE(texture_test::same(b, vornVectorf{0, 0, 0}));
}

}  // namespace
