// The brushed-metal textures: the groove values, contrast and octave rules, the projection's UV
// scale, failures, the coordinate and size queries, the bump steps and the GPU block of the
// second one.

#include "patterns/brushed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu_program_text.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace {

using vorn::tex::Brushed2Node;
using vorn::tex::BrushedNode;

// Checks two brushed-metal textures, partly by calling their groove and noise functions directly
// and partly by sending a ray through evaluate, bump and info. The helper makes a hit on the plane
// z = 0 with equal shading and geometric normals and no differentials, so results rest on the
// position and normal alone. Nodes are set up by init and released by exit, except where a test
// leaves out the set-up to make the projection fail. Several tests change fields after init to
// reach the inner functions with values of their own.
vornRay hitAt(float x, float y, vornVector n = {0, 0, 1}) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {x, y, 0.0};
    ray.normal = ray.geometric_normal = n;
    ray.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    return ray;
}

TEST(Brushed, ContrastAtOrBelowZeroActsAsOne) {
    BrushedNode a, b, c;
    // Zero and negative contrast must give exactly the result of the default node, so the equality
    // is without tolerance.
    b.gap = 0.0f, c.gap = -2.0f;
    for (float u : {0.013f, 0.21f, 0.77f})
        for (float v : {0.1f, 3.4f}) {
            EXPECT_EQ(a.grooves(u, v), b.grooves(u, v));
            EXPECT_EQ(a.grooves(u, v), c.grooves(u, v));
        }
    BrushedNode d;
    d.gap = 2.0f;
    // The contrast acts as an exponent on the groove value, so 2 gives the square of the default
    // result.
    EXPECT_FLOAT_EQ(d.grooves(0.21f, 0.1f), a.grooves(0.21f, 0.1f) * a.grooves(0.21f, 0.1f));
}

TEST(Brushed, UvProjectionScalesTextureSpaceBy20) {
    BrushedNode t;
    vornRay ray;
    t.uvmap_projection = vorn::tex::kProjectUv;
    t.init(ray);
    EXPECT_EQ(t.projection.baseScale, 20.0f);
    t.exit(nullptr);
    // The same node is set up a second time, which shows that the scale of 20 does not stay behind
    // when the projection changes.
    t.uvmap_projection = vorn::tex::kProjectBox;
    t.init(ray);
    EXPECT_EQ(t.projection.baseScale, 1.0f);
    t.exit(nullptr);
}

TEST(Brushed, FailedProjectionShowsTheFirstColourWithoutBump) {
    BrushedNode t;  // not set up: no frame cache
    t.color1 = {0.2f, 0.3f, 0.4f};
    vornRay ray = hitAt(0.3f, 0.4f);
    vornColor c;
    t.evaluate(c, ray);
    EXPECT_EQ(c.r, 0.2f);
    EXPECT_EQ(c.b, 0.4f);
    // Starting from ones proves that a failed projection writes zeros and does not simply leave
    // the output alone.
    vornVectorf b{1, 1, 1};
    t.bump(b, ray);
    EXPECT_TRUE(b.x == 0 && b.y == 0 && b.z == 0);
}

TEST(Brushed, SourceQueryUndoesThePlacement) {
    BrushedNode t;
    // Scale and rotation are both set, so the query returns 0.3 and 0.7 only if it inverts the
    // whole placement and not just one part.
    t.uvmap_scale_u = 2.0f, t.uvmap_angle = 30.0f;
    vornRay init;
    t.init(init);
    vornRay ray = hitAt(0.3f, 0.7f);
    vornTex_source_query record;
    ASSERT_TRUE(t.info(&ray, VORN_QUERY_SOURCE_UV, &record));
    EXPECT_NEAR(record.u, 0.3f, 1e-6);
    EXPECT_NEAR(record.v, 0.7f, 1e-6);
    EXPECT_FALSE(t.info(&ray, VORN_QUERY_SIZE_RANGE, &record));
    t.exit(nullptr);
}

TEST(Brushed, BumpSteps) {
    EXPECT_EQ(vorn::tex::bumpStep(0.0f, 0.0f), 0.01f);
    // Comparisons with NaN are false, so a clamp that hands back its input when neither limit is
    // crossed would let it through. The step must fall to the lower limit instead.
    EXPECT_EQ(vorn::tex::bumpStep(NAN, 0.0f), 0.01f);
    // The step is the mean of the absolute values, (0.04 + 0.02) / 2 = 0.03, held between 0.01 and
    // 0.1. In the next case the mean is 3 and becomes 0.1.
    EXPECT_EQ(vorn::tex::bumpStep(-0.04f, 0.02f), 0.03f);
    EXPECT_EQ(vorn::tex::bumpStep(3.0f, -3.0f), 0.1f);
}

TEST(Brushed2, GrooveValues) {
    Brushed2Node t;
    vornRay ray;
    t.init(ray);
    EXPECT_NEAR(t.grooves(0.25f, 0.5f), 0.86442709f, 1e-6);
    // grooves reads the grain at each call, so no second init is needed. Without grain the value
    // is 27/32.
    t.f.grain = 0.0f;
    EXPECT_NEAR(t.grooves(0.25f, 0.5f), 0.84375f, 1e-6);
    t.exit(nullptr);
}

TEST(Brushed2, OctaveCounts) {
    Brushed2Node t;
    t.f.levels_falloff = 1.0f, t.f.distortion = 0.0f;
    vornRay ray;
    t.init(ray);
    const float u = 0.37f, v = 1.3f;
    t.f.levels = 1;
    const float one = t.f.octaves(u, v);
    // The counts are written after init, so octaves itself receives 0 and -3. Its loop has to end
    // after the first octave and not run on below zero.
    for (int levels : {0, -3}) {
        t.f.levels = levels;
        EXPECT_EQ(t.f.octaves(u, v), one) << levels;  // ends, as one octave
    }
    t.f.levels = 3;
    float sum = 0.0f, x = u * 20.0f, y = v, z = 0.618f;
    // The expected sum repeats the steps of octaves: u is stretched by 20, the three coordinates
    // grow by 1.99 from one octave to the next, and the seeds start at 1. With u = 0.37 the first
    // two x values are 7.4 and 14.726.
    for (uint64_t i = 1; i <= 3; ++i, x *= 1.99f, y *= 1.99f, z *= 1.99f)
        sum += vorn::tex::gradientNoise3(vorn::tex::noiseSeed(i), x, y, z);
    EXPECT_FLOAT_EQ(t.f.octaves(u, v), sum);  // full weights: exactly three octaves
    t.exit(nullptr);
}

TEST(Brushed2, GpuBlock) {
    Brushed2Node t;
    t.f.grain_size = 0.0f, t.f.length = 3.0f, t.f.levels_falloff = 2.0f;
    vornRay ray;
    t.init(ray);
    vornGPU_shader g{};
    ASSERT_EQ(t.gpu_program(&g, *reinterpret_cast<const vornScene*>(&t)), 1);
    texture_test::expectSolidTextureForm(g, vorn::tex::GpuTexture::brushed2, 264, true);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    float v[3];
    std::memcpy(v, b + 244, 12);
    EXPECT_EQ(v[0], 20.0f);
    EXPECT_EQ(v[1], 0.25f);
    EXPECT_EQ(v[2], 0.5f);
    const unsigned char seed[8] = {0x1D, 0xDD, 0x6C, 0x89, 0x4B, 0xCE, 0xE4, 0x47};
    // These eight bytes are compared in memory order and close the block, 256 + 8 = 264.
    EXPECT_EQ(std::memcmp(b + 256, seed, 8), 0);
    std::memcpy(v, b + 184, 12);
    EXPECT_EQ(v[0], 0.0f);
    int32_t levels;
    std::memcpy(&levels, b + 220, 4);
    EXPECT_EQ(levels, 1);
    vorn_free(g.parameters);
    t.exit(nullptr);
    Brushed2Node s;
    // A fresh node with length 0.5 shows the derived members directly, without the out-of-range
    // settings used above.
    s.f.length = 0.5f;
    s.init(ray);
    EXPECT_EQ(s.f.groove_scale, 1.0f);
    EXPECT_EQ(s.f.level_weight, 1.0f / 1.2f);
    s.exit(nullptr);
}

TEST(Brushed2, QueriesAndFailure) {
    Brushed2Node t;
    t.map.uv_projection = vorn::tex::kMappingPlanar;
    t.map.uv_flags = 0;  // one-sided: faces whose normal points down miss
    t.f.color_1[0] = 0.25f;
    vornRay init;
    t.init(init);
    // The size query needs no hit, so it has to accept a null ray; just its return value is
    // checked here.
    float range[2] = {5.0f, -5.0f};
    EXPECT_TRUE(t.info(nullptr, VORN_QUERY_SIZE_RANGE, range));
    vornRay down = hitAt(0.3f, 0.4f, {0, -1, 0});
    vornColor c;
    t.evaluate(c, down);
    EXPECT_EQ(c.r, 0.25f);
    vornVectorf b{1, 1, 1};
    t.bump(b, down);
    EXPECT_TRUE(b.x == 0 && b.y == 0 && b.z == 0);
    vornTex_source_query record;
    EXPECT_FALSE(t.info(&down, VORN_QUERY_SOURCE_UV, &record));
    // The position is the same as for the failing hit, so the direction of the normal alone
    // decides between a miss and a valid coordinate.
    vornRay up = hitAt(0.3f, 0.4f, {0, 1, 0});
    EXPECT_TRUE(t.info(&up, VORN_QUERY_SOURCE_UV, &record));
    // An unknown query number is refused even though the projection succeeds for this hit.
    EXPECT_FALSE(t.info(&up, 4, &record));
    t.exit(nullptr);
}

}  // namespace
