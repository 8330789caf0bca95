#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NsgValues.h"

using namespace nsg;

TEST(Equals, FloatsAreIeee) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(equals<float>(nan, nan));
    EXPECT_TRUE(equals<float>(0.0f, -0.0f));
    EXPECT_FALSE(equals<vornColor_rgba>({0, 0, 0, nan}, {0, 0, 0, nan}));
    // Float arrays compare bytes: -0 differs from +0, one NaN pattern equals itself.
    EXPECT_FALSE(equals<FloatArray>(FloatArray{0.0f}, FloatArray{-0.0f}));
    EXPECT_TRUE(equals<FloatArray>(FloatArray{nan}, FloatArray{nan}));
}

TEST(Equals, EnumerablesIgnoreSelection) {
    Enumerable a{{1, "one"}, {2, "two"}};
    Enumerable b = a;
    b.setSelection(1);
    EXPECT_EQ(a.getSelection(), 0);
    EXPECT_TRUE(equals(a, b));
    b[1].second = "Two";
    EXPECT_FALSE(equals(a, b));
    Enumerable moved(std::move(b));
    EXPECT_EQ(moved.getSelection(), 1);
}

TEST(Equals, Gradients) {
    ColorGradient a, b;
    EXPECT_TRUE(equals(a, b));
    b.setBlend(true);
    EXPECT_FALSE(equals(a, b));
    a.setBlend(true);
    for (ColorGradient* g : {&a, &b}) {
        g->addColorStop({1, 0, 0, 1}, 0.2f, 0.1f, 0.3f);
        g->addColorStop({0, 1, 0, 1}, 0.6f, 0.1f, 0.3f);
    }
    EXPECT_TRUE(equals(a, b));
    ColorGradientStop s = b.colorStop(1);
    s.setSlopeRight(0.4f);
    b.addColorStopAt(1, s.getColor(), s.getLocation(), s.getSlopeLeft(), s.getSlopeRight(), false);
    EXPECT_FALSE(equals(a, b));
}

TEST(Ids, DefaultIsInvalid) {
    MaterialId none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.toUint(), 4294967295u);
    MaterialId zero(0);
    EXPECT_TRUE(zero.isValid());
    EXPECT_TRUE(zero < none);
    EXPECT_FALSE(none < zero);
    EXPECT_TRUE(equals(MaterialId(vorn::MaterialId(5)), MaterialId(5u)));
    EXPECT_FALSE(ShaderNodeId().isValid());
}

TEST(GradientStop, OrdersByLocation) {
    ColorGradientStop a({0, 0, 0, 1}, 0.2f, 0, 0), b({0, 0, 0, 1}, 0.5f, 0, 0), c({1, 1, 1, 1}, 0.5f, 0, 0);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(b < c);
    EXPECT_FALSE(c < b);
    ColorGradientStop nanStop({0, 0, 0, 1}, std::nanf(""), 0, 0);
    EXPECT_FALSE(nanStop < a);
}
