#include "mapping/shared.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorn::tex;

TEST(SharedFunctions, Lerp3) {
    const vornColor a{0, 1, 2}, b{2, 3, 6};
    const vornColor mid = lerp3(0.5f, a, b);
    EXPECT_FLOAT_EQ(mid.r, 1);
    EXPECT_FLOAT_EQ(mid.b, 4);
    EXPECT_EQ(lerp3(-1.0f, a, b).g, 1);
    EXPECT_EQ(lerp3(NAN, a, b).b, 2);
    EXPECT_EQ(lerp3(2.0f, a, b).b, 6);
}

TEST(SharedFunctions, OrthonormalBasisAtThePoles) {
    vornVectorf t, b;
    orthonormalBasis({0, 0, -1}, t, b);
    EXPECT_EQ(t, (vornVectorf{1, 0, 0}));
    EXPECT_EQ(b, (vornVectorf{0, -1, 0}));
    orthonormalBasis({0, 0, 1}, t, b);
    EXPECT_EQ(t, (vornVectorf{1, 0, 0}));
    EXPECT_EQ(b, (vornVectorf{0, 1, 0}));
}

TEST(SharedFunctions, ClampDerivatives) {
    struct {
        float dudx, dvdx, dudy, dvdy;
    } area{-3.0f, NAN, 25.0f, 0.5f};
    clampDerivatives(area);
    EXPECT_FLOAT_EQ(area.dudx, 1e-5f);
    EXPECT_FLOAT_EQ(area.dvdx, 1e-5f);
    EXPECT_FLOAT_EQ(area.dudy, 10.0f);
    EXPECT_FLOAT_EQ(area.dvdy, 0.5f);
}

}  // namespace
