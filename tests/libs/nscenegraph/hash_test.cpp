#include <gtest/gtest.h>

#include <cmath>

#include "NsgHash.h"

using namespace nsg;

TEST(Hash, FloatDropsLowMantissaBits) {
    EXPECT_EQ(hash_float(1.0f), hash_float(std::nextafter(1.0f, 2.0f)));
    EXPECT_NE(hash_float(1.0f), hash_float(1.001f));
    EXPECT_NE(hash_float(0.0f), hash_float(-0.0f));
}

// Known values, computed once with an independent FNV-1a (64-bit) script over the
// little-endian bytes; they must not change between runs or builds.
TEST(Hash, KnownValues) {
    const unsigned char zero = 0;
    EXPECT_EQ(hash_fnv(&zero, 1), 0xaf63bd4c8601b7dfull);
    EXPECT_EQ(hash_float(1.0f), 0x4b72477f9c5c2f98ull);
    EXPECT_EQ(hash_int(7), 0x6d3572669b2cde42ull);
    EXPECT_EQ(hash_vornVectorf({1, 2, 3}), 0x14074f40a46eb96dull);
}

TEST(Hash, LimitsAndVectors) {
    EXPECT_EQ(hash_limits(false, 1.0f, 2.0f), 0u);
    EXPECT_EQ(hash_limits(true, 0.0f, 0.0f) & 1u, 1u);
    EXPECT_EQ(hash_limits(true, 1.0f, 2.0f), (uint64_t(0x40000000) << 32) | 0x3f800000u | 1u);
    EXPECT_NE(hash_vornVectorf({1, 2, 3}), hash_vornVectorf({1, 2, 4}));
    EXPECT_NE(hash_vornVector({1, 2, 3}), hash_vornVector({1, 2, 4}));
    EXPECT_EQ(hash_vornVector2f({1, 2}), hash_combine(hash_float(1), hash_float(2)));
}
