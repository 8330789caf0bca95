#include "easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vorn_test_support.h"

namespace {

using namespace vornanim;

vornArray<float> floats(const std::vector<float>& v) {
    vornArray<float> a;
    a.resize(static_cast<uint32_t>(v.size()));
    for (uint32_t k = 0; k < a.size(); ++k) a[k] = v[k];
    return a;
}

struct EaseCase {
    const char* what;
    float time, start, duration;
    int mode;
    float expected;
};

TEST(AnimationEasing, ModesAndTimeWindow) {
    const EaseCase cases[] = {
        {"linear at a quarter", 0.25f, 0.0f, 1.0f, EASE_LINEAR, 0.25f},
        {"ease in", 0.25f, 0.0f, 1.0f, EASE_IN, 0.0625f},
        {"ease out", 0.25f, 0.0f, 1.0f, EASE_OUT, 0.4375f},
        {"ease in and out, first half", 0.25f, 0.0f, 1.0f, EASE_IN_OUT, 0.125f},
        {"ease in and out, second half", 0.75f, 0.0f, 1.0f, EASE_IN_OUT, 0.875f},
        {"ease in and out at the middle", 0.5f, 0.0f, 1.0f, EASE_IN_OUT, 0.5f},
        {"unknown mode", 0.5f, 0.0f, 1.0f, 7, 0.0f},
        {"unknown mode after the end", 3.0f, 0.0f, 1.0f, 7, 0.0f},
        {"before the start", 1.0f, 2.0f, 4.0f, EASE_LINEAR, 0.0f},
        {"after the end", 7.0f, 2.0f, 4.0f, EASE_OUT, 1.0f},
        {"shifted window", 3.0f, 2.0f, 4.0f, EASE_LINEAR, 0.25f},
        {"zero duration at the start", 2.0f, 2.0f, 0.0f, EASE_LINEAR, 0.0f},
        {"zero duration after the start", 2.5f, 2.0f, 0.0f, EASE_IN, 1.0f},
        {"zero duration before the start", 1.5f, 2.0f, 0.0f, EASE_IN, 0.0f},
    };
    for (const EaseCase& c : cases)
        EXPECT_FLOAT_EQ(ease_value(c.time, c.start, c.duration, c.mode, nullptr, nullptr), c.expected)
            << c.what;
}

TEST(AnimationEasing, InverseFindsTheTimeOfAProgress) {
    for (int mode : {EASE_LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT})
        for (float time : {2.5f, 3.0f, 4.9f}) {
            const float p = ease_value(time, 2.0f, 3.0f, mode, nullptr, nullptr);
            EXPECT_NEAR(ease_inverse(p, 2.0f, 3.0f, mode), time, 1e-5f) << "mode " << mode;
        }
    EXPECT_FLOAT_EQ(ease_inverse(0.5f, 2.0f, 3.0f, EASE_CURVE), 2.0f);
    EXPECT_FLOAT_EQ(ease_inverse(1.5f, 2.0f, 3.0f, EASE_IN), 5.0f);
    EXPECT_EQ(ease_reverse(EASE_IN), EASE_OUT);
    EXPECT_EQ(ease_reverse(EASE_OUT), EASE_IN);
    EXPECT_EQ(ease_reverse(EASE_IN_OUT), EASE_IN_OUT);
}

TEST(AnimationEasing, ShaderProgressWithZeroDuration) {
    EXPECT_EQ(shader_progress(1.0f, 1.0f, 0.0f, EASE_LINEAR), 0.0f);
    EXPECT_EQ(shader_progress(0.5f, 1.0f, 0.0f, EASE_LINEAR), 0.0f);
    EXPECT_EQ(shader_progress(1.001f, 1.0f, 0.0f, EASE_LINEAR), 1.0f);
    EXPECT_EQ(shader_progress(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, EASE_LINEAR), 0.0f);
    EXPECT_FLOAT_EQ(shader_progress(0.5f, 0.0f, 1.0f, EASE_IN_OUT), 0.5f);
    EXPECT_EQ(shader_progress(0.5f, 0.0f, 1.0f, 9), 0.0f);
}

TEST(AnimationCurve, StraightLineOfTwoLineKeys) {
    const vornArray<float> p = floats({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0});
    for (float time : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f, 2.0f})
        EXPECT_NEAR(ease_value(time, 0.0f, 1.0f, EASE_CURVE, &p, "LL"), std::min(time, 1.0f), 1e-6f);
    // A zero duration evaluates the curve at the clamped time: the first key at the start.
    EXPECT_EQ(ease_value(0.0f, 0.0f, 0.0f, EASE_CURVE, &p, "LL"), 0.0f);
}

TEST(AnimationCurve, InvalidCurvesWarnAndGiveZero) {
    vorn_test::MessageCapture capture;
    const vornArray<float> eleven = floats({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    EXPECT_EQ(ease_value(0.5f, 0.0f, 1.0f, EASE_CURVE, &eleven, "LL"), 0.0f);
    EXPECT_EQ(capture.count_containing("Invalid animation curve, got 2 keys but 5 control points"), 1);
    const vornArray<float> one = floats({0, 0, 0.5f, 0.5f, 0, 0});
    EXPECT_EQ(curve_value(0.5, one, "L"), 0.0);
    EXPECT_EQ(capture.count_containing("got 1 keys but 3 control points"), 1);
    EXPECT_EQ(curve_value(0.5, one, nullptr), 0.0);  // no letters: silently invalid
    EXPECT_EQ(capture.count_containing("Invalid animation curve"), 2);
}

TEST(AnimationCurve, HoldJumpAndBezierSegments) {
    // Keys at x 0, 0.5, 1 with values 0, 0.4, 1.
    const vornArray<float> p =
        floats({0, 0, 0, 0, 0, 0, 0.5f, 0.4f, 0.5f, 0.4f, 0.5f, 0.4f, 1, 1, 1, 1, 1, 1});
    EXPECT_FLOAT_EQ(curve_value(0.25, p, "sLL"), 0.0f);
    EXPECT_FLOAT_EQ(curve_value(0.25, p, "SLL"), 0.4f);
    EXPECT_FLOAT_EQ(curve_value(0.75, p, "sLL"), 0.7f);
    // Handles on the key points make each Bezier segment a straight line in y (and x): value = key line.
    const vornArray<float> lin = floats({0, 0, 0, 0, 1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3, 1, 1, 1, 1});
    for (double x : {0.1, 0.5, 0.8}) EXPECT_NEAR(curve_value(x, lin, "UU"), x, 1e-5);
}

// An ease-in Bezier: flat at the start, steep at the end.
std::vector<float> ease_in_keys() {
    return {0, 0, 0, 0, 0.5f, 0, 0.75f, 0.75f, 1, 1, 1, 1};
}

TEST(AnimationCurve, ReversingEaseInGivesEaseOutAndTwiceRestores) {
    const std::vector<float> stored = ease_in_keys();
    vornArray<float> p = floats(stored);
    char types[] = "UU";
    ASSERT_TRUE(reverse_curve(p, types));
    EXPECT_STREQ(types, "UU");
    const vornArray<float> original = floats(stored);
    for (double x : {0.1, 0.25, 0.5, 0.8}) {
        const double forward = curve_value(1.0 - x, original, "UU");
        EXPECT_NEAR(curve_value(x, p, types), 1.0 - forward, 1e-5) << x;
        EXPECT_GT(curve_value(x, p, types), x);  // ease out runs ahead of the line
    }
    ASSERT_TRUE(reverse_curve(p, types));
    ASSERT_EQ(p.size(), stored.size());
    for (uint32_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], stored[k], 1e-6f) << k;
}

TEST(AnimationCurve, ReversalSwapsHoldAndJumpAndKeepsLines) {
    vornArray<float> p = floats({0, 0, 0, 0, 0, 0, 0.5f, 0.4f, 0.5f, 0.4f, 0.5f, 0.4f, 1, 1, 1, 1, 1, 1});
    char types[] = "sLT";
    ASSERT_TRUE(reverse_curve(p, types));
    // New order: old key 2, 1, 0. Segment 0 was the line (old key 1), segment 1 the hold, now a jump.
    EXPECT_STREQ(types, "LSU");
    EXPECT_FLOAT_EQ(p[2], 0.0f);  // x of the first key: 1 - 1
    EXPECT_FLOAT_EQ(p[3], 0.0f);  // y: 1 - 1
    EXPECT_FLOAT_EQ(p[9], 0.6f);  // middle y: 1 - 0.4
    // The reversed curve at x is 1 - the forward curve at 1 - x.
    const vornArray<float> fwd =
        floats({0, 0, 0, 0, 0, 0, 0.5f, 0.4f, 0.5f, 0.4f, 0.5f, 0.4f, 1, 1, 1, 1, 1, 1});
    for (double x : {0.2, 0.7})
        EXPECT_NEAR(curve_value(x, p, types), 1.0 - curve_value(1.0 - x, fwd, "sLT"), 1e-6);
}

TEST(AnimationCurve, RefusedReversalWarnsAndChangesNothing) {
    vorn_test::MessageCapture capture;
    struct Case {
        std::vector<float> p;
        const char* t;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}, "LL"},      // not a multiple of six
        {{0, 0, 0, 0, 0, 0}, "L"},                      // one key
        {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, "LLL"},  // letters and keys differ
    };
    int refused = 0;
    for (const Case& c : cases) {
        vornArray<float> p = floats(c.p);
        std::string t = c.t;
        std::vector<char> types(t.begin(), t.end());
        types.push_back('\0');
        EXPECT_FALSE(reverse_curve(p, types.data()));
        ++refused;
        EXPECT_EQ(std::string(types.data()), t);
        ASSERT_EQ(p.size(), c.p.size());
        for (uint32_t k = 0; k < p.size(); ++k) EXPECT_EQ(p[k], c.p[k]);
    }
    vornArray<float> p = floats({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0});
    EXPECT_FALSE(reverse_curve(p, nullptr));
    ++refused;
    EXPECT_EQ(capture.count_containing("failed reversing easing curve\n"), refused);
}

}  // namespace
