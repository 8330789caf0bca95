// Two-dimensional sampling distribution of the sky shaders.

#include "distribution_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using vorn::dovuvuda::Distribution2D;

// The row sums are 4, 0 and 8, so the cumulative row weights run 4, 4, 12. Row 1 weighs nothing
// and adds nothing, so the search over rows has to step past it.
TEST(Distribution2D, SamplesFollowTheWeights) {
    const unsigned w = 4, h = 3;
    const std::vector<float> weights = {1, 0, 2, 1,  //
                                        0, 0, 0, 0,  //
                                        3, 1, 0, 4};
    std::unique_ptr<Distribution2D> d(Distribution2D::create(weights.data(), w, h));
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d->total(), 12.0f);
    EXPECT_FLOAT_EQ(d->row_cumulative(0), 4.0f);
    EXPECT_FLOAT_EQ(d->row_cumulative(1), 4.0f);
    EXPECT_FLOAT_EQ(d->running_sum(2, 1), 4.0f);

    // Stratified (u, v) over the unit square: each pixel gets its share of the strata.
    const int n = 600;
    std::vector<int> counts(w * h, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Distribution2D::Sample s = d->sample((i + 0.5f) / n, (j + 0.5f) / n);
            EXPECT_EQ(s.total, 12.0f);
            // A position of exactly 1.0 would give column w, one past the end. The clamp keeps the
            // index inside counts.
            const unsigned c = std::min(static_cast<unsigned>(s.x * w), w - 1);
            const unsigned r = std::min(static_cast<unsigned>(s.y * h), h - 1);
            ++counts[r * w + c];
        }
    // The tolerance is 2/600, about 0.0033. The pixel of weight 4 should take 4/12 of the 360000
    // samples, and a pixel of weight 0 may take at most about 1200.
    for (unsigned k = 0; k < w * h; ++k)
        EXPECT_NEAR(counts[k] / double(n * n), weights[k] / 12.0, 2.0 / n) << "pixel " << k;
}

// The weights 1 and 3 split u at 0.25. Inside a share, x moves evenly across the width of that
// pixel.
TEST(Distribution2D, PositionInsideAPixelIsLinearInTheRandomNumber) {
    const std::vector<float> weights = {1, 3};
    std::unique_ptr<Distribution2D> d(Distribution2D::create(weights.data(), 2, 1));
    ASSERT_TRUE(d);
    // u = 0.625 is half-way through the second pixel's share (0.25 .. 1).
    EXPECT_NEAR(d->sample(0.625f, 0.5f).x, 0.75f, 1e-6);
    // 0.125 is half of the first share (0 .. 0.25), so x is the middle of the first of two pixels:
    // 0.5 / 2 = 0.25.
    EXPECT_NEAR(d->sample(0.125f, 0.5f).x, 0.25f, 1e-6);
    EXPECT_NEAR(d->sample(0.625f, 0.5f).y, 0.5f, 1e-6);
}

// Both ends of the closed range 0 .. 1 are legal input. At 1 the search must stop at the last
// entry and not run past the table.
TEST(Distribution2D, OneSelectsTheLastColumnAndRow) {
    const std::vector<float> weights(6 * 5, 1.0f);
    std::unique_ptr<Distribution2D> d(Distribution2D::create(weights.data(), 6, 5));
    ASSERT_TRUE(d);
    const Distribution2D::Sample s = d->sample(1.0f, 1.0f);
    EXPECT_EQ(std::min(static_cast<unsigned>(s.x * 6), 5u), 5u);
    EXPECT_EQ(std::min(static_cast<unsigned>(s.y * 5), 4u), 4u);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.y, 1.0f);
    const Distribution2D::Sample z = d->sample(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(z.x, 0.0f);
    EXPECT_FLOAT_EQ(z.y, 0.0f);
}

// The weight pointer is valid in the first two calls, so the zero size alone causes the refusal.
// Refusal is a null result, which callers must test for.
TEST(Distribution2D, EmptySizesAreRefused) {
    const float one = 1.0f;
    EXPECT_EQ(Distribution2D::create(&one, 0, 1), nullptr);
    EXPECT_EQ(Distribution2D::create(&one, 1, 0), nullptr);
    EXPECT_EQ(Distribution2D::create(nullptr, 1, 1), nullptr);
}

}  // namespace
