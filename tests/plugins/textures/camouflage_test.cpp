// The camouflage texture: its colour bands, the mixed blend, its cells and its bump.

#include "patterns/camouflage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::Camouflage;

// Tests how the camouflage texture turns a cell's identifier into a base value and that value into
// one of four colours, and how the bump follows the borders between cells. Primary colours and
// black make any unwanted blend visible in a channel. With distortion and spray off, the test can
// ask vorn_cellular about the same point and predict the result independently. Random points come
// from a seeded generator, so each run covers the same places.
const vornColor kRed{1, 0, 0}, kGreen{0, 1, 0}, kBlue{0, 0, 1}, kBlack{0, 0, 0};

void colours(Camouflage& t) {
    t.color_1 = kRed, t.color_2 = kGreen, t.color_3 = kBlue, t.color_4 = kBlack;
}

struct Plain : texture_test::PlainTexture<Camouflage> {
    explicit Plain(void (*set)(Camouflage&) = nullptr) : PlainTexture(1.0f, colours, set) {}
};

// Both settings must be off for the comparisons with vorn_cellular, which look up the sample point
// itself.
void plainCells(Camouflage& t) {
    t.distortion = 0.0f;
    t.spray = 0.0f;
}

vornVectorf randomPoint(uint32_t& seed, float range) {
    vornVectorf p;
    for (int k = 0; k < 3; ++k) {
        // The unsigned product wraps modulo 2^32, which is well defined. The seed is passed by
        // reference so that successive points continue one sequence.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and 16777216 is 2^24. For a range of 30, the value
        // 0 gives -15 and 2^23 gives 0; 15 itself is not reached.
        p[k] = (seed >> 8) * (range / 16777216.0f) - range / 2;
    }
    return p;
}

TEST(Camouflage, BandsAtFullBalance) {
    Plain s;
    EXPECT_FLOAT_EQ(s.t.L1, 0.45f);
    EXPECT_FLOAT_EQ(s.t.L2, 0.9f);
    EXPECT_FLOAT_EQ(s.t.L3, 0.95f);
    EXPECT_EQ(s.t.L4, 1.0f);
    // The samples lie 0.001 from the borders at 0.45 and 0.95, and on the border at 0.9 from
    // below. The borders themselves are left out, since rounding would decide the colour there.
    const struct {
        float base;
        vornColor c;
    } cases[] = {{0.1f, kRed},   {0.449f, kRed},  {0.451f, kGreen}, {0.899f, kGreen},
                 {0.91f, kBlue}, {0.949f, kBlue}, {0.951f, kBlack}, {0.999f, kBlack}};
    for (const auto& c : cases) {
        float out[3];
        s.t.colorForBase(c.base, out);
        EXPECT_EQ(out[0], c.c.r) << c.base;
        EXPECT_EQ(out[1], c.c.g) << c.base;
        EXPECT_EQ(out[2], c.c.b) << c.base;
    }
}

TEST(Camouflage, MixedColoursAlongTheFour) {
    Plain s([](Camouflage& t) { t.mix_colors = 1; });
    float out[3];
    // The position along the colours is 3 * base^3.848359. For 0.9 this is about 3 * 0.6667 = 2,
    // where the third colour, blue, stands alone.
    s.t.colorForBase(0.9f, out);  // t = 2 up to rounding
    EXPECT_NEAR(out[0], 0.0f, 1e-3);
    EXPECT_NEAR(out[1], 0.0f, 1e-3);
    EXPECT_NEAR(out[2], 1.0f, 1e-3);
    for (float t = 0.34f; t < 1.0f; t += 0.05f) {
        // This inverts the power so that the loop can step evenly in t. For 0.34 the base is about
        // 0.568, and from there up to t = 1 the colour must be pure green.
        const float base = std::pow(t / 3.0f, 1.0f / 3.848359f);
        s.t.colorForBase(base, out);
        EXPECT_EQ(out[0], 0.0f) << t;
        EXPECT_EQ(out[1], 1.0f) << t;
        EXPECT_EQ(out[2], 0.0f) << t;
    }
}

TEST(Camouflage, WithoutSprayAndDistortionThePatchesAreTheCoreCells) {
    Plain s(plainCells);
    uint32_t seed = 3u;
    int changes = 0;
    vornColor last;
    for (int i = 0; i < 2000; ++i) {
        const vornVectorf p = randomPoint(seed, 30.0f);
        float d;
        vornVectorf v;
        uint32_t id;
        ASSERT_EQ(vorn_cellular(p, 1, &d, &v, &id), 1);
        // The identifier of the nearest feature point alone fixes the colour, so the match can be
        // exact.
        float expected[3];
        s.t.colorForBase(Camouflage::baseValue(id), expected);
        const vornColor c = s.color(p);
        EXPECT_EQ(c.r, expected[0]);
        EXPECT_EQ(c.g, expected[1]);
        EXPECT_EQ(c.b, expected[2]);
        // Without this count the test would also pass for points that all fall into one colour.
        // Evenly spread base values would change colour in roughly 59 % of the steps.
        if (!(c == last)) ++changes;
        last = c;
    }
    EXPECT_GT(changes, 500);
}

// The bump is zero inside a patch and non-zero only where a patch border (a bisector plane of
// two feature points) lies within 0.01.
TEST(Camouflage, BumpOnlyNearPatchBorders) {
    Plain s(plainCells);
    uint32_t seed = 11u;
    int nearBorder = 0, bumped = 0;
    for (int i = 0; i < 40000; ++i) {
        const vornVectorf p = randomPoint(seed, 30.0f);
        float d[8];
        vornVectorf v[8];
        uint32_t ids[8];
        ASSERT_EQ(vorn_cellular(p, 8, d, v, ids), 8);
        float border = 1e30f;
        for (int j = 1; j < 8; ++j) {
            // The difference of two feature vectors is the line between the two points, and its
            // length enters the distance below.
            const vornVectorf gap = v[j] - v[0];
            const float len = std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z);
            // This is the distance from p to the bisector plane. With feature points 2 apart and p
            // on the line between them, at 0.5 and 1.5, it is (2.25 - 0.25) / 4 = 0.5. The
            // smallest over the seven neighbours is kept.
            border = std::fmin(border, (d[j] * d[j] - d[0] * d[0]) / (2.0f * len));
        }
        const vornVectorf b = s.bump(p);
        const bool nonZero = b.x != 0.0f || b.y != 0.0f || b.z != 0.0f;
        // The extra 0.0001 allows for rounding. The rule runs one way: a point close to a border
        // may still have no bump, because two neighbouring cells can share a colour.
        if (border > 0.0101f) {
            EXPECT_FALSE(nonZero) << border;
        }
        if (nonZero) {
            EXPECT_LE(border, 0.0101f);
            ++bumped;
        }
        if (border < 0.005f) ++nearBorder;
    }
    EXPECT_GT(bumped, 50);
    EXPECT_GT(nearBorder, 50);
}

TEST(Camouflage, AnAllZeroMatrixMeansTheIdentityForTheProjectorOnly) {
    Camouflage t;  // construct leaves the matrix all zero
    for (double e : t.transform_obj_to_uv.e) EXPECT_EQ(e, 0.0);
    t.scale = 0.5f;
    t.distortion = 0.0f;
    vornRay ray;
    t.init(ray);
    // init must leave the stored matrix at zero, so the identity is applied inside the projector
    // and is not written back to the field.
    for (double e : t.transform_obj_to_uv.e) EXPECT_EQ(e, 0.0);
    ray.hit_point = {0.3, -0.7, 1.1};
    const vornVectorf p = t.projector->objectPoint(ray);
    // The hit point is divided by the scale, 0.3 / 0.5 = 0.6. A matrix taken literally as zero
    // would send each point to the origin.
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, -1.4f);
    EXPECT_FLOAT_EQ(p.z, 2.2f);
    vornGPU_shader form;
    ASSERT_EQ(t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&t)), 1);
    EXPECT_EQ(form.kind, 5);
    EXPECT_EQ(form.parameters_size, 304u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    // The 240 bytes from color_1 are copied as they stand and the 64-byte matrix follows, which
    // gives 304.
    EXPECT_EQ(std::memcmp(b, &t.color_1, 240), 0);
    float m[16];
    std::memcpy(m, b + 240, 64);
    // The block carries the zero matrix unchanged, so its reader has to know the identity rule as
    // well.
    for (float e : m) EXPECT_EQ(e, 0.0f);
    vorn_free(form.parameters);
    t.exit(nullptr);
}

}  // namespace
