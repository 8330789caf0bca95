// The seeded gradient noise: the seed step, known values, zeros on the 3D lattice, the 2D corner
// terms on the lattice, the cell of negative coordinates and the same values on many threads.

#include "patterns/gradient_noise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace vorn::tex;

TEST(GradientNoise, SeedStep) {
    EXPECT_EQ(noiseSeed(1), 0x47E4CE4B896CDD1Dull);
    EXPECT_EQ(noiseSeed(1), 5180492295206395165ull);
}

TEST(GradientNoise, KnownValues) {
    const uint64_t s = noiseSeed(1);
    EXPECT_NEAR(gradientNoise3(s, 0.5f, 0.5f, 0.5f), 0.1875f, 1e-7);
    EXPECT_NEAR(gradientNoise3(s, 3.3f, -0.7f, 0.618f), 0.0792028904f, 1e-7);
    EXPECT_NEAR(gradientNoise2(s, 0.25f, 0.75f), 0.356766939f, 1e-7);
    EXPECT_NE(gradientNoise3(noiseSeed(2), 3.3f, -0.7f, 0.618f), gradientNoise3(s, 3.3f, -0.7f, 0.618f));
}

TEST(GradientNoise, ZeroOnTheLattice) {
    const uint64_t s = noiseSeed(1);
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-1, -5, 7}, {-20, 13, -2}, {100, -100, 50}};
    for (const auto& p : points) EXPECT_EQ(gradientNoise3(s, p[0], p[1], p[2]), 0.0f);
}

// On a 2D lattice point the noise is half the corner term with its own third coordinate.
TEST(GradientNoise, TwoDimensionsOnTheLatticeIsHalfTheCornerTerm) {
    const uint64_t s = noiseSeed(3);
    int nonzero = 0;
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j) {
            const float n = gradientNoise2(s, static_cast<float>(i), static_cast<float>(j));
            EXPECT_EQ(n, gradientCorner2(s, i, j, 0.0f, 0.0f) * 0.5f);
            if (n != 0.0f) ++nonzero;
        }
    EXPECT_GT(nonzero, 20);
}

TEST(GradientNoise, NegativeHalfBelongsToCellMinusOne) {
    const uint64_t s = noiseSeed(1);
    // In cell -1 at fraction 0.5 the corners are -1 and 0.
    const float y = 0.3f;
    const float c0 = gradientCorner2(s, -1, 0, 0.5f, y), c1 = gradientCorner2(s, 0, 0, -0.5f, y);
    const float c2 = gradientCorner2(s, -1, 1, 0.5f, y - 1.0f),
                c3 = gradientCorner2(s, 0, 1, -0.5f, y - 1.0f);
    const float v = gradientFade(y);
    const float e0 = c0 + (c1 - c0) * 0.5f, e1 = c2 + (c3 - c2) * 0.5f;
    EXPECT_FLOAT_EQ(gradientNoise2(s, -0.5f, y), (e0 + (e1 - e0) * v) * 0.5f);
}

TEST(GradientNoise, SameOnEveryThread) {
    const uint64_t s = noiseSeed(1);
    const float expected = gradientNoise3(s, 3.3f, -0.7f, 0.618f);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k)
                if (gradientNoise3(s, 3.3f, -0.7f, 0.618f) != expected) ++wrong;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
