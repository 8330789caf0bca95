// The Voronoi texture: cell values and colours, the border blend, the fixed lookup point, and the
// frame cache's release on exit and on a second init.

#include "patterns/voronoi.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plain_texture.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"

namespace {

using vorn::tex::Voronoi;

void expectColor(const vornColor& c, float r, float g, float b, double tolerance) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
}

TEST(Voronoi, CellValuesAndDefaultColours) {
    EXPECT_NEAR(Voronoi::cellValue(0), 0.484576434, 1e-7);
    EXPECT_NEAR(Voronoi::cellValue(1), 0.853997946, 1e-7);
    Voronoi t;
    expectColor(t.cellColor(0), 0.8484576f, 0.6691644f, 0.4462592f, 1e-6);
    expectColor(t.cellColor(1), 0.8853998f, 0.5694205f, 0.1765815f, 1e-6);
}

TEST(Voronoi, BlendMixesOnlyNearBorders) {
    Voronoi t;
    t.blend = 0.5f;
    vornRay ray;
    t.init(ray);
    const uint32_t id[2] = {0u, 1u};
    const vornColor A = t.cellColor(0), B = t.cellColor(1);
    const float border[2] = {0.3f, 0.3f};
    expectColor(t.blended(border, id), (A.r + B.r) / 2, (A.g + B.g) / 2, (A.b + B.b) / 2, 1e-6);
    const float inside[2] = {0.1f, 0.35f};
    const vornColor c = t.blended(inside, id);
    EXPECT_EQ(c.r, A.r);
    EXPECT_EQ(c.g, A.g);
    EXPECT_EQ(c.b, A.b);
    t.exit(nullptr);
}

TEST(Voronoi, NegativeBlendActsAsNone) {
    Voronoi t;
    t.blend = -1.0f;
    vornRay ray;
    t.init(ray);
    EXPECT_EQ(t.inverseBlend, 1.0f);
    const uint32_t id[2] = {0u, 1u};
    const float border[2] = {0.3f, 0.3f};
    const vornColor c = t.blended(border, id), A = t.cellColor(0);
    EXPECT_EQ(c.r, A.r);
    EXPECT_EQ(c.g, A.g);
    EXPECT_EQ(c.b, A.b);
    t.exit(nullptr);
}

TEST(Voronoi, ShadedCellsLieBetweenTheColoursWithSharpBorders) {
    Voronoi t;
    vornRay ray;
    t.init(ray);
    for (const vornVectorf& p : texture_test::randomPoints(200, 11u, 10.0f)) {
        ray.hit_point = {p.x, p.y, p.z};
        vornColor c;
        t.evaluate(c, ray);
        float F[2];
        vornVectorf d[2];
        uint32_t id[2];
        ASSERT_EQ(vorn_cellular(p, 2, F, d, id), 2);
        EXPECT_TRUE(texture_test::same(c, t.cellColor(id[0])));
    }
    t.exit(nullptr);
}

TEST(Voronoi, WithoutTheOffsetEveryHitIsOneCell) {
    Voronoi t;
    t.use_position_as_offset = 0;
    t.position = {1.5f, 2.5f, -0.5f};
    vornRay ray;
    t.init(ray);
    vornColor first;
    t.evaluate(first, ray);
    for (const vornVectorf& p : texture_test::randomPoints(50, 4u, 10.0f)) {
        ray.hit_point = {p.x, p.y, p.z};
        vornColor c;
        t.evaluate(c, ray);
        EXPECT_TRUE(texture_test::same(c, first));
    }
    t.exit(nullptr);
}

TEST(Voronoi, ExitAndReinitReleaseFramesAndLock) {
    vorn_memory_debug(true);
    const long start = vorn_memory_live_blocks();
    {
        Voronoi t;
        vornRay ray;
        for (int pass = 0; pass < 2; ++pass) {
            t.init(ray);
            vornColor c;
            t.evaluate(c, ray);  // builds a frame
            t.exit(nullptr);
            for (const auto& h : t.frames.heads) EXPECT_EQ(h.load(), nullptr);
            EXPECT_EQ(t.frames.lock, nullptr);
        }
        EXPECT_EQ(vorn_memory_live_blocks(), start);
        // A second init without exit drops the first cache.
        t.init(ray);
        vornColor c;
        t.evaluate(c, ray);
        t.init(ray);
        t.evaluate(c, ray);
        t.exit(nullptr);
        EXPECT_EQ(vorn_memory_live_blocks(), start);
    }
    vorn_memory_debug(false);
}

TEST(Voronoi, NoBump) {
    Voronoi t;
    vornRay ray;
    t.init(ray);
    vornVectorf b{1, 1, 1};
    t.bump(b, ray);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
    t.exit(nullptr);
}

}  // namespace
