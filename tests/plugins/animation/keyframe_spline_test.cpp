/*
 * Checks the spline laid through keyed matrices: its tangents, key parameters, length and lookups.
 * Each case is a named lambda in one table, and a single parameterised test runs them all, so a
 * new case needs just a table entry. A case sets the options first, then adds keys, then calls
 * prepare, and reads keys or evaluates after that. Expected values are worked out by hand from
 * simple key positions.
 */
#include "keyframe_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "vorn/transform.h"

namespace {

using namespace vornanim;

// The rotation fills the matrix first and the translation is written over elements 12 to 14
// afterwards; the other order would lose the position.
vornMatrix placed(double x, double y, double z, const vornQuat& q = {}) {
    vornMatrix m = quat_to_matrix(q);
    m.e[12] = x;
    m.e[13] = y;
    m.e[14] = z;
    return m;
}

vornQuat about_z(double degrees) {
    const double h = degrees * M_PI / 360.0;
    return {std::cos(h), 0.0, 0.0, std::sin(h)};
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
struct SplineCase {
    std::string name;
    std::function<void()> check;
};

class KeyframeSplineCases : public ::testing::TestWithParam<SplineCase> {};

TEST_P(KeyframeSplineCases, Holds) {
    // An ASSERT that fails inside a case returns from its lambda only, which is enough because
    // nothing follows the call.
    GetParam().check();
}

const SplineCase kCases[] = {
    {"ClosedThreeKeysGetAFourthWithEqualEndTangents",
     [] {
         KeyframeSpline s;
         s.set_closed(true);
         s.set_weighted_tangents(true);
         s.add(placed(0, 0, 0));
         s.add(placed(4, 0, 0));
         s.add(placed(2, 3, 0));
         ASSERT_TRUE(s.prepare());
         ASSERT_EQ(s.key_count(), 4u);
         const SplineKey& a = s.key(0);
         const SplineKey& b = s.key(3);
         for (int c = 0; c < 3; ++c) {
             // Compared exactly, since the closing key has to repeat the first one for the loop to
             // pass through without a jump or a kink.
             EXPECT_EQ(a.position[c], b.position[c]);
             EXPECT_EQ(a.position_tangent[c], b.position_tangent[c]);
         }
         for (int c = 0; c < 4; ++c) EXPECT_EQ(a.rotation_tangent[c], b.rotation_tangent[c]);
         // First tangent: the mean of (p1 - p0) and (p3 - p2) = (4, 0, 0) and (-2, -3, 0).
         EXPECT_NEAR(a.position_tangent[0], 1.0, 1e-12);
         EXPECT_NEAR(a.position_tangent[1], -1.5, 1e-12);
         vornVector p;
         vornQuat q;
         ASSERT_TRUE(s.evaluate(1.0, p, q));
         EXPECT_NEAR(p.x, 0.0, 1e-6);
         EXPECT_NEAR(p.y, 0.0, 1e-6);
     }},
    {"NegatedQuaternionIsFlippedToTheShortWay",
     [] {
         KeyframeSpline s;
         const vornQuat q = about_z(30);
         s.add(placed(0, 0, 0, q));
         // q and -q are the same rotation, but their dot product is -1. Without the flip, blending
         // between them would pass near zero instead of standing still.
         s.add(placed(1, 0, 0, {-q.w, -q.x, -q.y, -q.z}));
         ASSERT_TRUE(s.prepare());
         double dot = 0.0;
         for (int c = 0; c < 4; ++c) dot += s.key(0).rotation[c] * s.key(1).rotation[c];
         EXPECT_GT(dot, 0.999999);
         EXPECT_NEAR(s.total_angle(), 0.0, 1e-6);
     }},
    {"TensionOneZeroesAndMinusOneDoublesTangents",
     [] {
         for (double tension : {1.0, -1.0, 0.0, 3.0}) {
             KeyframeSpline s;
             s.set_tension(tension);
             s.add(placed(0, 0, 0, about_z(0)));
             s.add(placed(2, 0, 0, about_z(40)));
             s.add(placed(2, 2, 0, about_z(80)));
             ASSERT_TRUE(s.prepare());
             // 3 is clamped to 1, so the factors are 0, 2, 1 and 0 in the order of the loop.
             const double factor = 1.0 - std::min(tension, 1.0);
             // Unweighted inner tangent: (p2 - p0) / 2 = (1, 1, 0).
             EXPECT_NEAR(s.key(1).position_tangent[0], 1.0 * factor, 1e-12) << tension;
             EXPECT_NEAR(s.key(1).position_tangent[1], 1.0 * factor, 1e-12) << tension;
             // An end key has one neighbour, so its tangent is the plain difference: (2, 0, 0) at
             // the first key and (0, 2, 0) at the last.
             EXPECT_NEAR(s.key(0).position_tangent[0], 2.0 * factor, 1e-12) << tension;
             EXPECT_NEAR(s.key(2).position_tangent[1], 2.0 * factor, 1e-12) << tension;
             if (factor == 0.0) {
                 for (int c = 0; c < 4; ++c) EXPECT_EQ(s.key(1).rotation_tangent[c], 0.0);
             }
         }
     }},
    {"TimeModeFindsAQuarterIntoTheSecondSegment",
     [] {
         KeyframeSpline s;
         s.set_mode(KeyframeSpline::MODE_TIME);
         s.add(placed(0, 0, 0), 0.0);
         s.add(placed(1, 0, 0), 1.0);
         s.add(placed(3, 0, 0), 3.0);
         ASSERT_TRUE(s.prepare());
         EXPECT_EQ(s.key(2).parameter, 3.0);
         // Straight, evenly weighted controls: segment 1 runs x = 1 + 2 s with tangents 1.5 and 2,
         // so its Bezier at s = 1/4 lies at the closed form below.
         const double p0 = 1.0, p1 = 1.0 + 1.5 / 3.0, p2 = 3.0 - 2.0 / 3.0, p3 = 3.0, t = 0.25;
         // The controls are 1, 1.5, 2.333 and 3, which gives about 1.43; a straight blend would
         // give 1.5, so the tangents do count.
         const double expected = std::pow(1 - t, 3) * p0 + 3 * std::pow(1 - t, 2) * t * p1 +
                                 3 * (1 - t) * t * t * p2 + t * t * t * p3;
         vornVector p, scale;
         vornQuat q;
         // evaluate takes a fraction of the whole range, and 0.5 of 0 to 3 is time 1.5, the time
         // evaluate_at is given directly.
         ASSERT_TRUE(s.evaluate(0.5, p, q));
         EXPECT_NEAR(p.x, expected, 2e-3);
         ASSERT_TRUE(s.evaluate_at(1.5, p, q, scale));
         EXPECT_NEAR(p.x, expected, 2e-3);
         // param takes key index plus fraction: 1.25 is a quarter of the way from time 1 to time
         // 3, so 1.5.
         EXPECT_NEAR(s.param(1.25), 1.5, 1e-12);
     }},
    {"IdenticalKeysHaveNoLengthAndGiveTheFirstKey",
     [] {
         KeyframeSpline s;
         s.add(placed(5, 6, 7, about_z(10)));
         s.add(placed(5, 6, 7, about_z(10)));
         ASSERT_TRUE(s.prepare());
         // With no length to divide by, both parameters stay 0 and any fraction must give the
         // first key, not NaN.
         EXPECT_EQ(s.total_length(), 0.0);
         EXPECT_EQ(s.key(0).parameter, 0.0);
         EXPECT_EQ(s.key(1).parameter, 0.0);
         vornVector p;
         vornQuat q;
         ASSERT_TRUE(s.evaluate(0.7, p, q));
         EXPECT_EQ(p.x, 5.0);
         EXPECT_EQ(p.z, 7.0);
         EXPECT_NEAR(q.w, about_z(10).w, 1e-9);
     }},
    {"ArcLengthOfAStraightSegmentAndFractions",
     [] {
         KeyframeSpline s;
         s.add(placed(0, 0, 0));
         s.add(placed(3, 4, 0));
         s.add(placed(6, 8, 0));
         ASSERT_TRUE(s.prepare());
         // Each segment is a 3-4-5 triangle's long side, so the length is 5 + 5 and the middle key
         // sits at 0.5.
         EXPECT_NEAR(s.total_length(), 10.0, 1e-4);
         EXPECT_NEAR(s.key_fraction(1), 0.5, 1e-5);
         EXPECT_EQ(s.key_fraction(2), 1.0);
         // The argument counts in keys, 0 to 2 here, and a value outside that range gives NaN
         // rather than a clamped length.
         EXPECT_TRUE(std::isnan(s.arc_length(-0.5)));
         EXPECT_TRUE(std::isnan(s.arc_length(2.5)));
         vornVector p;
         vornQuat q;
         ASSERT_TRUE(s.evaluate(0.25, p, q));
         // A quarter of 10 is 2.5 along the direction (0.6, 0.8), which is (1.5, 2).
         EXPECT_NEAR(p.x, 1.5, 5e-3);
         EXPECT_NEAR(p.y, 2.0, 5e-3);
     }},
    {"OneKeyCannotBePrepared",
     [] {
         KeyframeSpline s;
         s.add(placed(1, 0, 0));
         EXPECT_FALSE(s.prepare());
         // The 9s are a marker: a refused evaluate must not touch its outputs.
         vornVector p{9, 9, 9};
         vornQuat q;
         EXPECT_FALSE(s.evaluate(0.5, p, q));
         EXPECT_EQ(p.x, 9.0);
     }},
    {"KeptScaleIsInterpolated",
     [] {
         KeyframeSpline s;
         s.set_keep_scale(true);
         s.set_mode(KeyframeSpline::MODE_TIME);
         vornMatrix a = placed(0, 0, 0), b = placed(0, 0, 0);
         // The diagonal of an unrotated matrix is its scale. Time 1 lies halfway between the keys
         // at 0 and 2, so 1 and 3 blend to 2.
         for (int k : {0, 5, 10}) b.e[k] = 3.0;
         s.add(a, 0.0);
         s.add(b, 2.0);
         ASSERT_TRUE(s.prepare());
         vornVector p, scale;
         vornQuat q;
         ASSERT_TRUE(s.evaluate_at(1.0, p, q, scale));
         EXPECT_NEAR(scale.x, 2.0, 1e-3);
         EXPECT_NEAR(scale.z, 2.0, 1e-3);
     }},
};

// The generator replaces the default numeric suffix, so a failure shows the case by name.
INSTANTIATE_TEST_SUITE_P(Spline, KeyframeSplineCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplineCase>& info) { return info.param.name; });

}  // namespace
