// Matrix helpers of the back end (column storage: element (r, c) at [4c + r]).
#include "optix_math.h"

#include <gtest/gtest.h>

#include "sim_devices.h"

namespace {

using namespace vorn_optix;

// Scale (2, 3, 4), then translation (1, 2, 3), as columns.
constexpr double kAffine[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};

TEST(OptixMath, TransposeAndFloats) {
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = i;
    transpose4x4(m);
    EXPECT_EQ(m[1], 4);
    EXPECT_EQ(m[4], 1);
    EXPECT_EQ(m[14], 11);
    float f[16];
    toFloat4x4(m, f);
    EXPECT_EQ(f[14], 11.0f);
}

TEST(OptixMath, MultiplyInvertAndPoints) {
    double inv[16];
    std::copy(kAffine, kAffine + 16, inv);
    ASSERT_TRUE(invert4x4(inv));
    double product[16];
    multiply4x4(kAffine, inv, product);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << i;
    const double p[3] = {1, 1, 1};
    double q[3];
    transformPoint(kAffine, p, q);
    EXPECT_DOUBLE_EQ(q[0], 3);
    EXPECT_DOUBLE_EQ(q[1], 5);
    EXPECT_DOUBLE_EQ(q[2], 7);
    transformPoint(inv, q, q);
    EXPECT_NEAR(q[2], 1, 1e-12);
    EXPECT_DOUBLE_EQ(maxAxisScale(kAffine), 4);
    // Order matters: a translation then a scale differs from the other way round.
    double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}, ab[16];
    multiply4x4(kAffine, t, ab);
    EXPECT_DOUBLE_EQ(ab[12], 11);
}

TEST(OptixMath, NearlySingularIsRefusedUnchanged) {
    double m[16] = {1e-11, 0, 0, 0, 0, 1e-11, 0, 0, 0, 0, 1e-11, 0, 0, 0, 0, 1};  // det 1e-33
    const double before = m[0];
    EXPECT_FALSE(invert4x4(m));
    EXPECT_EQ(m[0], before);
    double ok[16] = {1e-9, 0, 0, 0, 0, 1e-9, 0, 0, 0, 0, 1e-9, 0, 0, 0, 0, 1};  // det 1e-27
    EXPECT_TRUE(invert4x4(ok));
    EXPECT_NEAR(ok[0], 1e9, 1);
}

TEST(OptixMath, CurrentDevice) {
    optix_test::SimDevices devices({{"A", optix_test::MB}, {"B", optix_test::MB}});
    cudaSetDevice(1);
    EXPECT_EQ(currentDevice(), 1);
    cudaSetDevice(0);
    EXPECT_EQ(currentDevice(), 0);
}

}  // namespace
