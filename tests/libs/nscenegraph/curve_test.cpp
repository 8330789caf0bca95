#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NsgAnimationCurve.h"
#include "NsgValues.h"
#include "vorn_test_support.h"

using namespace nsg;

namespace {

void expect_point(const vornVector2f& p, float x, float y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-5f) << what;
    EXPECT_NEAR(p.y, y, 1e-5f) << what;
}

TEST(AnimationCurve, InsertingKeepsTheShape) {
    AnimationCurve ramp;
    ASSERT_EQ(ramp.keyCount(), 2);
    ASSERT_EQ(ramp.insertKey(0.5f), 1);
    expect_point(ramp.keyAt(1).position, 0.5f, 0.5f, "new key");
    expect_point(ramp.keyAt(1).in, 1.0f / 3.0f, 1.0f / 3.0f, "new in handle");
    expect_point(ramp.keyAt(1).out, 2.0f / 3.0f, 2.0f / 3.0f, "new out handle");
    expect_point(ramp.keyAt(0).out, 1.0f / 6.0f, 1.0f / 6.0f, "first key's out handle at a third");
    expect_point(ramp.keyAt(2).in, 5.0f / 6.0f, 5.0f / 6.0f, "last key's in handle at two thirds");
    EXPECT_EQ(ramp.keyAt(1).type, vorn::KEY_BEZIER_SPLIT);

    AnimationCurve before;
    EXPECT_EQ(before.insertKey(-1.0f), 0);
    expect_point(before.keyAt(0).position, -1.0f, 0.0f, "before the first");
    EXPECT_EQ(before.insertKey(2.0f), 3);
    expect_point(before.keyAt(3).position, 2.0f, 1.0f, "after the last");
    EXPECT_EQ(before.insertKey(1.0f), -1) << "a key already lies at x";
    EXPECT_EQ(before.insertKey(std::nanf("")), -1);
    EXPECT_EQ(before.keyCount(), 4);

    struct Case {
        vorn::KeyType start;
        float y;
        vorn::KeyType inserted;
    };
    for (const Case c :
         {Case{vorn::KEY_STEP, 0.0f, vorn::KEY_STEP}, Case{vorn::KEY_STEP_NEXT, 1.0f, vorn::KEY_STEP_NEXT},
          Case{vorn::KEY_LINEAR, 0.25f, vorn::KEY_LINEAR}}) {
        AnimationCurve curve;
        vorn::AnimationKey k = curve.keyAt(0);
        k.type = c.start;
        ASSERT_TRUE(curve.setKey(0, k));
        ASSERT_EQ(curve.insertKey(0.25f), 1);
        expect_point(curve.keyAt(1).position, 0.25f, c.y, "segment shape");
        EXPECT_EQ(curve.keyAt(1).type, c.inserted);
    }
}

TEST(AnimationCurve, EditsAreValidated) {
    AnimationCurve curve;
    const AnimationCurve original = curve;
    EXPECT_FALSE(curve.setPos(0, {1.5f, 0.0f})) << "beyond the next key";
    EXPECT_FALSE(curve.setPos(0, {0.5f, 0.0f})) << "its out handle would lie before it";
    EXPECT_FALSE(curve.setPos(0, curve.keyAt(0).position)) << "no change";
    EXPECT_FALSE(curve.setPos(7, {0.0f, 0.0f}));
    EXPECT_TRUE(curve == original);

    ASSERT_TRUE(curve.setWeightIn(1, 0.5f));
    const float along = 0.5f / std::sqrt(2.0f);
    expect_point(curve.keyAt(1).in, 1.0f - along, 1.0f - along, "in handle at 0.5 from the key");
    ASSERT_TRUE(curve.setWeightIn(1, -2.0f));
    expect_point(curve.keyAt(1).in, 1.0f, 1.0f, "a negative weight collapses the handle");
    EXPECT_TRUE(curve.removeKey(0));
    EXPECT_FALSE(curve.removeKey(1));

    AnimationCurve same;
    same.setCurve(same);
    EXPECT_TRUE(same == original);
}

TEST(AnimationCurve, FlatFormRoundTripAndRefusal) {
    AnimationCurve curve;
    curve.insertKey(0.3f);
    vorn::AnimationKey k = curve.keyAt(2);
    k.type = vorn::KEY_STEP_NEXT;
    ASSERT_TRUE(curve.setKey(2, k));
    vornArray<float> values;
    std::string types;
    curve.store(values, types);
    EXPECT_EQ(values.size(), 18u);
    EXPECT_EQ(types, "UTS");
    AnimationCurve loaded({});
    ASSERT_TRUE(loaded.load(values, types.c_str()));
    EXPECT_TRUE(loaded == curve);

    vorn_test::MessageCapture capture;
    vornArray<float> six;
    six.resize(6);
    AnimationCurve untouched;
    EXPECT_FALSE(untouched.load(six, "U"));
    EXPECT_EQ(capture.count("Invalid animation curve, got 1 keys but 3 control points\n"), 1);
    EXPECT_FALSE(untouched.load(values, "UU"));
    EXPECT_FALSE(untouched.load(values, nullptr));
    EXPECT_TRUE(untouched == AnimationCurve());
}

TEST(Bezier, SolvesXAndMakesHandlesMonotone) {
    EXPECT_TRUE(bezier_x_is_monotone(0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f));
    for (float x : {0.1f, 0.5f, 0.9f})
        EXPECT_NEAR(bezier_solve_x(0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, x), x, 1e-5f);
    float a = 0.0f, c = 2.0f, d = -1.0f, b = 1.0f;
    EXPECT_TRUE(bezier_fix_handles(a, c, d, b));
    EXPECT_TRUE(bezier_x_is_monotone(a, c, d, b));
    for (float x : {0.2f, 0.6f}) {
        const float t = bezier_solve_x(a, c, d, b, x);
        const float u = 1.0f - t;
        EXPECT_NEAR(u * u * u * a + 3 * u * u * t * c + 3 * u * t * t * d + t * t * t * b, x, 1e-4f);
    }
}

}  // namespace
