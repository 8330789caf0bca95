// The carbon-fibre textures: the tow profile and weave value of the first, the tow factors,
// exponent, gaps, mapping set-up and size query of the second.

#include "patterns/carbon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plain_texture.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace {

using vorn::tex::Carbon2Node;
using vorn::tex::CarbonNode;

// Checks two carbon weaves by calling their inner functions at chosen points, with a few tests
// going through evaluate and info. The fixture applies a test's settings, then runs init, and
// calls exit at the end; the order matters because the second texture computes its tow factors and
// flatness exponent in init. Tests that need an unprepared node, or that compare fields around
// init, create the node themselves.
template <class T>
struct Ready {
    T t;
    explicit Ready(void (*set)(T&) = nullptr) {
        if (set) set(t);
        vornRay ray;
        t.init(ray);
    }
    ~Ready() { t.exit(nullptr); }
};

TEST(Carbon, WithoutEdgeOnlyTheFirstColour) {
    Ready<CarbonNode> n([](CarbonNode& t) { t.edge_width = 0.0f; });
    // The weave value is the weight of the second colour, so exactly 0 means the first colour
    // without any blend.
    for (const vornVectorf& p : texture_test::randomPoints(200, 4u, 10.0f))
        EXPECT_EQ(n.t.weave(p.x, p.y), 0.0f);
}

TEST(Carbon, FlatTowTopWithoutFibres) {
    Ready<CarbonNode> n([](CarbonNode& t) { t.fibers = 0.0f; });
    EXPECT_FLOAT_EQ(n.t.weave(0.5f, 0.5f), 0.39763537f);  // 0.025^0.25
    // The value equals that of the other tow, so both directions share one height at their flat
    // tops.
    EXPECT_FLOAT_EQ(n.t.weave(1.5f, 0.3f), 0.39763537f);  // the crossing tow
    Ready<CarbonNode> d;                                  // the defaults never reach color_2
    float most = 0.0f;
    for (const vornVectorf& p : texture_test::randomPoints(500, 6u, 10.0f))
        most = std::fmax(most, d.t.weave(p.x, p.y));
    // The lower bound shows that the edge contributes at all, and the upper one that the weight
    // stays well short of 1.
    EXPECT_GT(most, 0.3f);
    EXPECT_LT(most, 0.5f);
}

TEST(Carbon, NoGapRampsOverAQuarterCell) {
    // With no gap and full edge width the profile is the distance to the nearer cell edge, capped
    // at 0.25. So 0.6 gives 0.25, and 0.875 gives 1 - 0.875 = 0.125.
    Ready<CarbonNode> n([](CarbonNode& t) { t.gap = 0.0f, t.edge_width = 1.0f; });
    EXPECT_EQ(n.t.towProfile(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(n.t.towProfile(0.125f), 0.125f);
    EXPECT_FLOAT_EQ(n.t.towProfile(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(n.t.towProfile(0.6f), 0.25f);
    EXPECT_FLOAT_EQ(n.t.towProfile(0.875f), 0.125f);
}

TEST(Carbon, SourceQueryAndFailure) {
    // Scaling one axis alone would show up as 2.1 in v if the query returned placed coordinates
    // and not the source.
    Ready<CarbonNode> n([](CarbonNode& t) { t.uvmap_scale_v = 3.0f; });
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {0.3, 0.7, 0.0};
    ray.normal = ray.geometric_normal = {0, 0, 1};
    ray.flags |= VORN_RAYFLAG_NO_DIFFERENTIALS;
    vornTex_source_query record;
    ASSERT_TRUE(n.t.info(&ray, VORN_QUERY_SOURCE_UV, &record));
    EXPECT_NEAR(record.u, 0.3f, 1e-6);
    EXPECT_NEAR(record.v, 0.7f, 1e-6);
    CarbonNode bare;  // not set up: the projection fails
    bare.color_1 = {0.1f, 0.2f, 0.3f};
    vornColor c;
    bare.evaluate(c, ray);
    EXPECT_TRUE(texture_test::same(c, bare.color_1));
    // The coordinate query depends on the same projection as the colour, so it has to report
    // failure too.
    EXPECT_FALSE(bare.info(&ray, VORN_QUERY_SOURCE_UV, &record));
}

TEST(Carbon2, TowFactorsAndExponent) {
    const struct {
        float width, factor;
    } widths[] = {{0.0f, 2.0f}, {1.0f, 2.0f}, {1.5f, 2.0f}, {-1.0f, 2.0f}, {0.5f, 4.0f}};
    for (const auto& w : widths) {
        Carbon2Node t;
        t.warp_width = w.width, t.weft_width = w.width;
        vornRay ray;
        t.init(ray);
        EXPECT_EQ(t.warpFactor, w.factor) << w.width;
        EXPECT_EQ(t.weftFactor, w.factor) << w.width;
        t.exit(nullptr);
    }
    const struct {
        float flatness, exponent;
    } flat[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, 0.125f}, {1e-6f, 0.25f / (1e-6f + 1.0f)}};
    for (const auto& f : flat) {
        Carbon2Node t;
        t.flatness = f.flatness;
        vornRay ray;
        t.init(ray);
        EXPECT_FLOAT_EQ(t.flatnessExponent, f.exponent) << f.flatness;
        t.exit(nullptr);
    }
}

TEST(Carbon2, BothGapsShowTheGapColour) {
    Ready<Carbon2Node> n([](Carbon2Node& t) {
        t.warp_width = t.weft_width = 0.5f, t.fibers = 0.0f;
        t.gap_color = {0.9f, 0.1f, 0.1f};
    });
    // The cell centre is (2.5, 5.5), and a tow of width 0.5 reaches 0.25 to each side. Both
    // offsets of 0.4 lie beyond that, so neither tow covers the point.
    const vorn::tex::WeaveSample s = n.t.cell(2.9f, 5.1f);  // local (0.4, -0.4)
    EXPECT_TRUE(texture_test::same(s.color, n.t.gap_color));
    EXPECT_EQ(s.height, 0.0f);
    // The local x is now 0, the crest of the warp tow, while y is still 0.4 from the middle of the
    // weft.
    const vorn::tex::WeaveSample w = n.t.cell(2.5f, 5.1f);  // on the middle of a warp tow
    EXPECT_EQ(w.height, 1.0f);
    EXPECT_FLOAT_EQ(w.color.r, n.t.warp_color.r);
}

TEST(Carbon2, MappingFromAShiftedDoubledCopy) {
    Carbon2Node t;
    t.map.uv_shift_u = 0.25f, t.map.uv_unit_v = 3.0f;
    vornRay ray;
    t.init(ray);
    EXPECT_EQ(t.map.uv_shift_u, 0.25f);
    EXPECT_EQ(t.map.uv_shift_v, 0.0f);
    EXPECT_EQ(t.map.uv_unit_u, 1.0f);
    EXPECT_EQ(t.map.uv_unit_v, 3.0f);
    vorn::tex::MappingParameters m = t.map;
    // The mapping is built from a copy with 0.5 added to both shifts and both units doubled: 0.25
    // becomes 0.75 and 3 becomes 6. The node's own fields must keep the user's values, as checked
    // above.
    m.uv_shift_u = 0.75f, m.uv_shift_v = 0.5f, m.uv_unit_u = 2.0f, m.uv_unit_v = 6.0f;
    vorn::tex::TextureMapping expected;
    m.setupMapping(ray, expected);
    // Both transforms come from the same setup function, so the coefficients are compared exactly.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(t.mapping.transform.m[k], expected.transform.m[k]) << k;
    float range[2] = {1.0f, 0.0f};
    EXPECT_TRUE(t.info(nullptr, VORN_QUERY_SIZE_RANGE, range));
    // The query may be asked with no place for the result; it then still answers that it is
    // supported.
    EXPECT_TRUE(t.info(nullptr, VORN_QUERY_SIZE_RANGE, nullptr));
    EXPECT_FALSE(t.info(nullptr, VORN_QUERY_SOURCE_UV, range));
    t.exit(nullptr);
    // This mapping was set up apart from the node, so the node's exit does not cover it.
    expected.exit(nullptr);
}

}  // namespace
