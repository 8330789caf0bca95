// The car-paint colour table and flake table: lookups, the slice table, the sampling table and
// half-vector sampling.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "axf_carpaint_tables.h"

namespace {

using vorn::axfColorTable;
using vorn::axfFlakes;

void expectColor(const vornColor& c, float r, float g, float b, float tolerance = 1e-6f) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
}

axfColorTable table3x2() {
    axfColorTable t(3, 2);
    for (int i = 0; i < 6; ++i) {
        t.data()[3 * i] = float(i);
        t.data()[3 * i + 1] = 10.0f + i;
        t.data()[3 * i + 2] = 20.0f + i;
    }
    return t;
}

TEST(AxfColorTable, NearestLookupClampsIntoTheTable) {
    const axfColorTable t = table3x2();
    expectColor(t.lookup(1.0f, 1.0f), 5, 15, 25);   // the last entry
    expectColor(t.lookup(-0.5f, 2.0f), 3, 13, 23);  // column 0 of the last row
    expectColor(t.lookup(0.49f, 0.0f), 0, 10, 20);  // floor(2 * 0.49) = 0
    expectColor(t.lookup(0.5f, 0.0f), 1, 11, 21);
    expectColor(t.lookup(std::nanf(""), 1e30f), 3, 13, 23);
}

TEST(AxfColorTable, BilinearLookup) {
    axfColorTable one(1, 1);
    one.data()[0] = 0.25f, one.data()[1] = 0.5f, one.data()[2] = 0.75f;
    const float args[][2] = {{0, 0}, {0.5f, 0.3f}, {1, 1}, {-4, 7}, {1e9f, -1e9f}};
    for (const auto& a : args) expectColor(one.lookup_bilinear(a[0], a[1]), 0.25f, 0.5f, 0.75f);

    axfColorTable ramp(2, 1);
    for (int i = 3; i < 6; ++i) ramp.data()[i] = 1.0f;  // black, white
    expectColor(ramp.lookup_bilinear(0.25f, 0.0f), 0.25f, 0.25f, 0.25f);
    expectColor(ramp.lookup_bilinear(0.25f, 0.9f), 0.25f, 0.25f, 0.25f);

    const axfColorTable t = table3x2();
    // (0.75, 0.5): x = 1.5 between columns 1 and 2, y = 0.5 between the rows.
    expectColor(t.lookup_bilinear(0.75f, 0.5f), 3.0f, 13.0f, 23.0f);
}

TEST(AxfColorTable, CopiesAreIndependentAndMovesEmptyTheSource) {
    axfColorTable t = table3x2();
    axfColorTable copy(t);
    copy.data()[0] = 99.0f;
    EXPECT_EQ(t.data()[0], 0.0f);
    axfColorTable moved(std::move(t));
    EXPECT_EQ(moved.data()[3], 1.0f);
    EXPECT_EQ(moved.width(), 3);
    EXPECT_EQ(t.data(), nullptr);
}

// A flake table of columns x rows texels whose slice s at every texel has the colour of `slices`.
axfFlakes flakesOf(int columns, int rows, const std::vector<float>& brightness) {
    axfFlakes f(columns, rows, static_cast<int>(brightness.size()));
    for (int s = 0; s < static_cast<int>(brightness.size()); ++s)
        for (int i = 0; i < columns * rows; ++i) {
            float* p = f.data() + 3 * (i + columns * rows * s);
            p[0] = brightness[s];
            p[1] = 0.5f * brightness[s];
            p[2] = 0.0f;
        }
    return f;
}

TEST(AxfFlakes, SliceTableUsability) {
    const struct {
        int thetaF, thetaI;
        std::vector<int32_t> entries;
        bool usable;
    } cases[] = {
        {2, 2, {0, 2, 4}, true},  {2, 2, {0}, false},       {0, 2, {0, 2, 4}, false},
        {2, 0, {0, 2, 4}, false}, {2, 2, {0, 3, 1}, false}, {2, 2, {-1, 2, 4}, false},
        {2, 2, {0, 2, 5}, false}, {2, 2, {4, 4}, true},
    };
    for (const auto& c : cases) {
        axfFlakes f(2, 2, 4);
        EXPECT_EQ(f.setSliceLut(c.thetaF, c.thetaI, c.entries.data(), int(c.entries.size())), c.usable)
            << c.entries.size() << " " << c.thetaF;
        // Stored all the same.
        EXPECT_EQ(f.numThetaF(), c.thetaF);
        ASSERT_EQ(f.lookup_data_size(), int(c.entries.size()));
        EXPECT_EQ(f.lookup_data()[0], c.entries[0]);
    }
}

TEST(AxfFlakes, AtStaysWithinItsRowAndTheTexture) {
    axfFlakes f = flakesOf(2, 2, {0.1f, 0.2f, 0.3f, 0.4f});
    const int32_t lut[] = {0, 2, 4};
    ASSERT_TRUE(f.setSliceLut(2, 2, lut, 3));
    expectColor(f.at(0, 0, 1, 0), 0.2f, 0.1f, 0.0f);
    expectColor(f.at(1, 1, 2, 0), 0, 0, 0);            // reaches row 1's first slice: black
    expectColor(f.at(0, 0, 0, 7), 0.3f, 0.15f, 0.0f);  // rows beyond L - 2 use the last row
    expectColor(f.at(0, 0, 1, -3), 0.2f, 0.1f, 0.0f);  // and rows below 0 the first
    expectColor(f.at(2, 2, 0, 0), 0.1f, 0.05f, 0.0f);  // one past the texture wraps
    expectColor(f.at(0, 0, 5, 1), 0, 0, 0);

    // Tables the check refuses are still never read outside the slices.
    const std::vector<std::vector<int32_t>> bad = {{-3, 1}, {3, 1}, {5, 9}, {0, 1000}};
    for (const auto& entries : bad) {
        f.setSliceLut(2, 2, entries.data(), int(entries.size()));
        for (int offset = -2; offset < 12; ++offset) {
            const vornColor c = f.at(0, 0, offset, 0);
            EXPECT_TRUE(c.r == 0.0f || (c.r >= 0.1f && c.r <= 0.4f)) << entries[0] << " " << offset;
        }
    }
}

TEST(AxfFlakes, SamplingTableWeighsBinsByBrightness) {
    // 2 x 2 texels; texel (1, 0) is black; rows of two slices.
    axfFlakes f = flakesOf(2, 2, {0.0005f, 0.0f, 0.5f, 2.0f});
    for (int s = 0; s < 4; ++s) {
        float* p = f.data() + 3 * (1 + 4 * s);
        p[0] = p[1] = p[2] = 0.0f;
    }
    const int32_t lut[] = {0, 2, 4};
    ASSERT_TRUE(f.setSliceLut(2, 2, lut, 3));
    ASSERT_TRUE(f.init());
    const auto view = f.sample_data_view();
    ASSERT_EQ(view.size(), 2u * 2u * 3u);
    // Texel (0, 0): bin 0 = 0.0005 + 0.5, bin 1 = 0 + 2.
    EXPECT_FLOAT_EQ(view[1], 0.5005f);
    EXPECT_FLOAT_EQ(view[2], 2.5005f);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(view[i], 0.0f);  // the black texel
    EXPECT_EQ(f.importance({0.6f, 0.2f}), 0.0f);
    EXPECT_FLOAT_EQ(f.importance({0.2f, 0.2f}), 2.5005f);

    // A bin whose summed brightness is 0.001 weighs 0.05.
    axfFlakes dim = flakesOf(2, 2, {0.0005f, 0.0f, 0.0005f, 0.0f});
    ASSERT_TRUE(dim.setSliceLut(2, 2, lut, 3));
    ASSERT_TRUE(dim.init());
    EXPECT_FLOAT_EQ(dim.sample_data_view()[1], 0.05f);
    EXPECT_FLOAT_EQ(dim.sample_data_view()[2], 0.05f);  // the empty bin adds nothing
}

TEST(AxfFlakes, LookupsRoundAndInterpolateTheAngles) {
    axfFlakes f = flakesOf(2, 2, {0.1f, 0.2f, 0.3f, 0.4f});
    const int32_t lut[] = {0, 2, 4};
    ASSERT_TRUE(f.setSliceLut(2, 2, lut, 3));
    // Angles (0, 0): offsets 0 and 1, rows 0 and 1, half and half each.
    expectColor(f.lookup_bilinear({0.3f, 0.8f}, {0.0f, 0.0f}), 0.25f, 0.125f, 0.0f);
    expectColor(f.lookup({0.3f, 0.8f}, {0.0f, 0.0f}), 0.1f, 0.05f, 0.0f);
    expectColor(f.lookup({0.3f, 0.8f}, {0.25f, 0.25f}), 0.4f, 0.2f, 0.0f);  // round(0.5 + 0.5) = 1
    // Positions wrap: only the fraction counts, and huge values count as whole.
    expectColor(f.lookup({-1.7f, 3e9f}, {0.0f, 0.5f}), 0.3f, 0.15f, 0.0f);
}

TEST(AxfFlakes, HalfVectorSample) {
    // One texel, T = 3; rows of two slices: bins 0 and 1 weigh 1, bin 2 is black.
    axfFlakes f = flakesOf(1, 1, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const int32_t lut[] = {0, 2, 4, 6};
    ASSERT_TRUE(f.setSliceLut(3, 3, lut, 4));
    ASSERT_TRUE(f.init());
    const vorn::axfFlakeSample s = f.sample_h({0.5f, 0.5f}, 0.25f, 0.0f);
    const float theta = 3.14159265f / 8.0f;
    EXPECT_NEAR(std::acos(s.z), theta, 1e-5f);
    EXPECT_NEAR(s.x, 0.382683f, 1e-5f);
    EXPECT_NEAR(s.y, 0.0f, 1e-5f);
    EXPECT_NEAR(s.z, 0.923880f, 1e-5f);
    EXPECT_NEAR(s.pdf, 0.264764f, 1e-5f);
    // The azimuth: u2 = 0.25 turns the direction a quarter turn.
    const vorn::axfFlakeSample q = f.sample_h({0.5f, 0.5f}, 0.25f, 0.25f);
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.382683f, 1e-5f);

    // Every bin weighted: u1 = 1 falls in the last bin, which is never drawn.
    axfFlakes all = flakesOf(1, 1, {1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0});
    const int32_t rows3[] = {0, 3, 6, 9};
    ASSERT_TRUE(all.setSliceLut(3, 3, rows3, 4));
    ASSERT_TRUE(all.init());
    EXPECT_EQ(all.sample_h({0, 0}, 1.0f, 0.3f).pdf, -1.0f);
    EXPECT_GT(all.sample_h({0, 0}, 0.6f, 0.3f).pdf, 0.0f);

    // T = 1 never samples.
    axfFlakes single = flakesOf(1, 1, {1.0f, 1.0f});
    const int32_t two[] = {0, 2};
    ASSERT_TRUE(single.setSliceLut(1, 1, two, 2));
    ASSERT_TRUE(single.init());
    for (float u1 : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(single.sample_h({0, 0}, u1, 0.5f).pdf, -1.0f);
}

TEST(AxfFlakes, EmptyBinsAndBlackTexelsGiveNoSample) {
    // Bin 0 weighs 0, bin 1 weighs 1: u1 = 0 chooses the empty first bin.
    axfFlakes f = flakesOf(1, 1, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const int32_t lut[] = {0, 2, 4, 6};
    ASSERT_TRUE(f.setSliceLut(3, 3, lut, 4));
    ASSERT_TRUE(f.init());
    vorn::axfFlakeSample s = f.sample_h({0, 0}, 0.0f, 0.5f);
    EXPECT_EQ(s.pdf, -1.0f);
    EXPECT_EQ(s.z, 0.0f);  // the direction left as it was
    EXPECT_GT(f.sample_h({0, 0}, 0.5f, 0.5f).pdf, 0.0f);

    axfFlakes black = flakesOf(1, 1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(black.setSliceLut(3, 3, lut, 4));
    ASSERT_TRUE(black.init());
    for (float u1 : {0.0f, 0.5f, 1.0f, std::nanf("")}) EXPECT_EQ(black.sample_h({0, 0}, u1, 0.5f).pdf, -1.0f);
    // Without a sampling table there is nothing to draw from.
    axfFlakes fresh = flakesOf(1, 1, {1.0f, 1.0f});
    EXPECT_EQ(fresh.sample_h({0, 0}, 0.5f, 0.5f).pdf, -1.0f);
    EXPECT_EQ(fresh.importance({0, 0}), 0.0f);
}

TEST(AxfFlakes, EnsurePositiveClearsWhatIsNotAPositiveNumber) {
    axfFlakes f = flakesOf(1, 1, {1.0f, 2.0f});
    EXPECT_TRUE(f.ensurePositive());  // the blue channels are 0
    f.data()[2] = f.data()[5] = 1.0f;
    EXPECT_FALSE(f.ensurePositive());
    f.data()[0] = -1.0f;
    f.data()[1] = std::numeric_limits<float>::infinity();
    f.data()[3] = std::nanf("");
    EXPECT_TRUE(f.ensurePositive());
    EXPECT_EQ(f.data()[0], 0.0f);
    EXPECT_EQ(f.data()[1], 0.0f);
    EXPECT_EQ(f.data()[3], 0.0f);
    EXPECT_EQ(f.data()[4], 1.0f);
}

}  // namespace
