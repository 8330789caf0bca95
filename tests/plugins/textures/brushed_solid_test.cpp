// The brushed solid texture: the inverse normal, the grooves on the faces along y and on the
// sides, the radial limit and the values init writes back.

#include "patterns/brushed_solid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::BrushedSolid;
using vorn::tex::hd::vec3;

// Runs the brushed solid texture through a small fixture and checks colour, bump, the values init
// derives and the block for the GPU. Settings are written before init, because init guards the
// fields and computes further values from them, and exit runs when the fixture dies. Both samplers
// reuse one ray and overwrite just its hit point and normal, so nothing else about the hit differs
// between samples. Most tests compare two sampled points instead of stored colours, and they count
// differences where single neighbours may agree by chance.
struct Plain {
    BrushedSolid t;
    vornRay ray;
    explicit Plain(void (*set)(BrushedSolid&) = nullptr) {
        if (set) set(t);
        t.init(ray);
    }
    ~Plain() { t.exit(nullptr); }
    vornColor color(const vornVector& p, const vornVector& n) {
        ray.hit_point = p;
        ray.normal = n;
        vornColor c;
        t.evaluate(c, ray);
        return c;
    }
    vornVectorf bump(const vornVector& p, const vornVector& n) {
        ray.hit_point = p;
        ray.normal = n;
        vornVectorf b;
        t.bump(b, ray);
        return b;
    }
};

TEST(BrushedSolid, InverseNormalOfTheRationalApproximation) {
    EXPECT_NEAR(BrushedSolid::inverseNormal(0.5f), 0.0f, 0.0005f);
    // 1.96 is the 97.5 % point of the standard normal distribution, and the mirrored input 0.025
    // must give the same size with a minus sign.
    EXPECT_NEAR(BrushedSolid::inverseNormal(0.975f), 1.96f, 0.001f);
    EXPECT_NEAR(BrushedSolid::inverseNormal(0.025f), -1.96f, 0.001f);
    // The exact inverse is infinite at 0 and 1, so the function has to keep its argument or result
    // away from the ends; an infinity here would spread into the normal.
    EXPECT_TRUE(std::isfinite(BrushedSolid::inverseNormal(1.0f)));
    EXPECT_TRUE(std::isfinite(BrushedSolid::inverseNormal(0.0f)));
}

TEST(BrushedSolid, AMiddleGrooveHeightLeavesTheNormalAndShowsColourOne) {
    Plain s;
    BrushedSolid::Groove g;
    g.outside = false;
    g.w = 1.0f;
    g.gh = 0.5f;
    g.m = 0.5f;
    g.n = vec3(0, 1, 0), g.T = vec3(1, 0, 0), g.B = vec3(0, 0, -1);
    const auto tilted = s.t.tilted(g, 1.0f);
    // The absolute value accepts a result on either side of the surface; what counts is that it
    // stays on the axis of the normal.
    EXPECT_NEAR(std::fabs(vorn::tex::dot(tilted, g.n)), 1.0f, 0.0005f);
    // With gh moved from 0.5 to 0.02 and all else equal, a unit result must lean more than 60
    // degrees from the normal, as cos 60 is 0.5.
    g.gh = 0.02f;
    EXPECT_LT(std::fabs(vorn::tex::dot(s.t.tilted(g, 1.0f), g.n)), 0.5f);
}

// On a face looking along y the grooves are circles about the y axis; without angular noise a
// circle has one colour.
TEST(BrushedSolid, CirclesOnFacesAlongYAndLinesOnTheSides) {
    Plain s, noisy([](BrushedSolid&t) { t.angular_noise = 1.0f; });
    const vornVector up{0, 1, 0}, side{1, 0, 0};
    int ringsDiffer = 0, noiseDiffers = 0;
    // This gives 29 radii with 9 angles each. The plain texture must match its colour at angle 0
    // on all 261 points, while the noisy one is compared with its own reference.
    for (double r = 0.013; r < 0.5; r += 0.0171) {
        const vornColor ref = s.color({r, 0.2, 0}, up);
        const vornColor refNoisy = noisy.color({r, 0.2, 0}, up);
        for (double a = 0.3; a < 6.2; a += 0.7) {
            const vornColor c = s.color({r * std::cos(a), 0.2, r * std::sin(a)}, up);
            // The tolerance absorbs the rounding of cos and sin, which moves the point slightly
            // off the exact radius.
            EXPECT_NEAR(c.r, ref.r, 2e-4) << r << " " << a;
            if (std::fabs(noisy.color({r * std::cos(a), 0.2, r * std::sin(a)}, up).r - refNoisy.r) > 1e-3)
                ++noiseDiffers;
        }
        // A radius step of 0.0007 may stay within a groove or meet a similar colour, so the test
        // asks for a change at more than 5 of the 29 radii and not at each one.
        if (std::fabs(ref.r - s.color({r + 0.0007, 0.2, 0}, up).r) > 1e-3) ++ringsDiffer;
    }
    EXPECT_GT(ringsDiffer, 5);
    EXPECT_GT(noiseDiffers, 20);
    // Where the normal has no y component the grooves are lines of constant |y|.
    for (double y = 0.011; y < 0.4; y += 0.023) {
        const vornColor ref = s.color({0.3, y, 0.1}, side);
        // Changing z, and below also the sign of y, must leave the colour as it was.
        EXPECT_NEAR(s.color({0.3, y, -0.35}, side).r, ref.r, 2e-4);
        EXPECT_NEAR(s.color({0.3, -y, 0.2}, side).r, ref.r, 2e-4);
    }
}

TEST(BrushedSolid, OutsideTheRadiusColourOneAndNoBump) {
    Plain s([](BrushedSolid& t) {
        t.limit_radius = 1;
        t.radius = 0.02f;  // 50 radius = 1 in point-scaled units, 0.1 in object units
        t.color_1 = {0.25f, 0.5f, 0.75f};
    });
    const vornVector up{0, 1, 0};
    int inside = 0;
    for (double r = 0.001; r < 0.3; r += 0.0037) {
        const vornColor c = s.color({r, 0.1, 0}, up);
        const vornVectorf b = s.bump({r, 0.1, 0}, up);
        // The samples pass from 0.0972 to 0.1009 around the limit of 0.1, so none lies close
        // enough for rounding to choose the side.
        if (r * 10 > 1.0) {
            EXPECT_EQ(c.r, 0.25f);
            EXPECT_EQ(c.g, 0.5f);
            EXPECT_EQ(c.b, 0.75f);
            // The sum of squares is compared so that one check covers the three components, and a
            // negative zero passes too.
            EXPECT_EQ(b.x * b.x + b.y * b.y + b.z * b.z, 0.0f);
        } else if (b.x != 0.0f || b.y != 0.0f || b.z != 0.0f) {
            ++inside;
        }
    }
    EXPECT_GT(inside, 5);
}

TEST(BrushedSolid, InitWritesBackTheGuardedValues) {
    const struct {
        float falloff, angular, storedFalloff, storedAngular;
    } cases[] = {{3.0f, -0.5f, 1.0f, 0.0f}, {-1.0f, 0.25f, 0.0f, 0.25f}, {0.4f, 0.0f, 0.4f, 0.0f}};
    for (const auto& c : cases) {
        BrushedSolid t;
        t.radius_falloff = c.falloff;
        t.angular_noise = c.angular;
        vornRay ray;
        t.init(ray);
        EXPECT_EQ(t.radius_falloff, c.storedFalloff);
        EXPECT_EQ(t.angular_noise, c.storedAngular);
        // The factor must use the guarded noise: for -0.5 it is 1 / sqrt(1) = 1, whereas the raw
        // value would give about 1.41. For 0.25 it is about 0.894.
        EXPECT_FLOAT_EQ(t.angularFactor, 1.0f / std::sqrt(c.storedAngular + 1.0f));
        t.exit(nullptr);
    }
}

// Far points give valid groove cells (the floors are clamped before they become integers).
TEST(BrushedSolid, FarPointsStayInRange) {
    Plain s([](BrushedSolid& t) { t.angular_noise = 0.5f; });
    // 1e30 and 3e9 both exceed the largest 32-bit signed integer, 2147483647, and converting an
    // out-of-range float to an integer is undefined in C++.
    for (const vornVector& p : {vornVector{1e30, 2.0, -1e30}, vornVector{3e9, -2e9, 1e9}}) {
        const vornColor c = s.color(p, {0, 1, 0});
        EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
        const vornVectorf b = s.bump(p, {0.6, 0.8, 0});
        EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z));
    }
}

TEST(BrushedSolid, GpuBlock) {
    BrushedSolid t;
    t.transform_obj_to_uv.translate(1, 2, 3);
    vornRay ray;
    t.init(ray);
    vornGPU_shader form;
    ASSERT_EQ(t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&t)), 1);
    EXPECT_EQ(form.kind, 5);
    EXPECT_EQ(form.parameters_size, 288u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    // The first 220 bytes are a straight copy of the members from color_1 onwards, so reordering
    // or resizing those members changes the block.
    EXPECT_EQ(std::memcmp(b, &t.color_1, 220), 0);
    float m[16];
    // The matrix fills the last 64 bytes, 224 to 288, as 16 floats. The translation sits in
    // elements 3, 7 and 11, the last column of a row-major layout.
    std::memcpy(m, b + 224, 64);
    EXPECT_EQ(m[3], 1.0f);
    EXPECT_EQ(m[7], 2.0f);
    EXPECT_EQ(m[11], 3.0f);
    // The caller owns the parameter block and has to release it; exit is called separately for the
    // node.
    vorn_free(form.parameters);
    t.exit(nullptr);
}

}  // namespace
