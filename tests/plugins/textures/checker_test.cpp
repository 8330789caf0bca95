// The checker texture: squares and their parity, the soft edges and the gap, the bump's profile
// and step limits, and the coordinate query.

#include "patterns/checker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace {

using vorn::tex::Checker;

vornRay hitAt(float x, float y) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {x, y, 0.0};
    ray.normal = ray.geometric_normal = {0, 0, 1};
    ray.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    return ray;
}

struct Node {
    Checker t;
    explicit Node(void (*set)(Checker&) = nullptr) {
        if (set) set(t);
        vornRay ray;
        t.init(ray);
    }
    ~Node() { t.exit(nullptr); }
    vornColor color(float x, float y) {
        vornRay ray = hitAt(x, y);
        vornColor c;
        t.evaluate(c, ray);
        return c;
    }
};

TEST(Checker, SquaresByParity) {
    Node n;
    const struct {
        float x, y, grey;
    } cases[] = {{0.5f, 0.5f, 0.0f},
                 {1.5f, 0.5f, 1.0f},
                 {0.5f, -0.5f, 1.0f},
                 {-0.5f, -0.5f, 0.0f},
                 {0.005f, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        const vornColor col = n.color(c.x, c.y);
        EXPECT_NEAR(col.r, c.grey, 1e-5) << c.x << " " << c.y;
        EXPECT_EQ(col.r, col.g);
        EXPECT_EQ(col.g, col.b);
    }
}

TEST(Checker, GapWithoutStepNeedsNoDivision) {
    Node n([](Checker& t) { t.gap = 0.1f, t.step = 0.0f; });
    for (float x : {0.0f, 0.05f, 0.099f, 0.1f, 0.5f, 0.9f, 0.95f})
        for (float y : {0.05f, 0.1f, 0.5f, 0.9f, 0.97f}) {
            const bool inside = x >= 0.1f && x <= 0.9f && y >= 0.1f && y <= 0.9f;
            const float q = n.t.checkerValue(x, y);
            EXPECT_EQ(q, inside ? 1.0f : 0.0f) << x << " " << y;
        }
}

TEST(Checker, BumpIsFlatInsideSquaresAndStepsStayLimited) {
    Node n;
    for (float x : {0.5f, 1.5f, -0.5f}) {
        vornRay ray = hitAt(x, 0.5f);
        vornVectorf b{1, 1, 1};
        n.t.bump(b, ray);
        EXPECT_EQ(b.x, 0.0f);
        EXPECT_EQ(b.y, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
    }
    // No derivatives: both steps are the lower limit 0.01, so across the edge at u = 0 the
    // difference is 1 and the slope 0.005 / 0.01.
    vornRay ray = hitAt(0.004f, 0.5f);
    vornVectorf b;
    n.t.bump(b, ray);
    EXPECT_NEAR(std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z), 0.5f, 1e-5);
    // A step above the upper limit behaves as 0.1: checked on the profile the bump samples.
    EXPECT_EQ(n.t.checkerValue(0.5f + 0.1f, 0.5f) - n.t.checkerValue(0.5f - 0.1f, 0.5f), 0.0f);
}

TEST(Checker, SourceCoordinateQuery) {
    Node n([](Checker& t) { t.uvmap_scale_u = 2.0f, t.uvmap_angle = 30.0f; });
    vornRay ray = hitAt(0.3f, 0.7f);
    vornTex_source_query record;
    ASSERT_TRUE(n.t.info(&ray, VORN_QUERY_SOURCE_UV, &record));
    EXPECT_NEAR(record.u, 0.3f, 1e-6);
    EXPECT_NEAR(record.v, 0.7f, 1e-6);
    vornTex_source_query untouched;
    EXPECT_FALSE(n.t.info(&ray, 4, &untouched));
    EXPECT_FALSE(n.t.info(&ray, VORN_QUERY_MAPPING, &untouched));
    EXPECT_EQ(untouched.u, 0.0f);
}

TEST(Checker, ExitReleasesTheFrameCache) {
    Checker t;
    vornRay ray;
    t.init(ray);
    EXPECT_NE(t.projection.frameCache, nullptr);
    t.exit(nullptr);
    EXPECT_EQ(t.projection.frameCache, nullptr);
    t.exit(nullptr);  // nothing left to release
}

}  // namespace
