// The Worley cellular function: the count table's transcription, the three metrics at known
// points, the levels, the metric fallback and the missing distances of an empty neighbourhood.

#include "patterns/worley_cellular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "patterns/host_math.h"
#include "patterns/worley_base.h"

namespace {

using Base = vorn::tex::Worley_base<vorn::tex::HostMath>;
using vorn::tex::hd::vec3;

Base defaults(int cellType = 0) {
    Base b;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.cell_type = cellType;
    b.shape_1 = 1.0f, b.shape_2 = -1.0f, b.shape_3 = 0.0f;
    b.levels = 1;
    b.level_scale = 1.4f;
    b.noise = 0.0f;
    b.inverseNoiseScale = 1.0f;
    return b;
}

TEST(WorleyCellular, CountTableIsThePublishedOne) {
    int sum = 0, histogram[6] = {};
    for (uint32_t i = 0; i < 256; ++i) {
        const int32_t n = vorn::tex::worleyPoissonCount(i);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 5);
        sum += n;
        ++histogram[n];
    }
    EXPECT_EQ(sum, 665);
    const int expected[6] = {6, 41, 92, 55, 35, 27};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(histogram[k], expected[k]) << k;
    const int first[8] = {4, 3, 1, 1, 1, 2, 4, 2};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vorn::tex::worleyPoissonCount(k), first[k]);
    EXPECT_EQ(vorn::tex::worleyPoissonCount(255), 2);
}

struct MetricCase {
    int cellType;
    float x, y, z;
    int levels;
    float expected;
};

TEST(WorleyCellular, KnownValuesOfTheMetrics) {
    const MetricCase cases[] = {
        {0, 0.3f, 0.7f, 1.9f, 1, -0.9054194f},
        {1, 0.3f, 0.7f, 1.9f, 1, -0.7008816f},
        {2, 0.3f, 0.7f, 1.9f, 1, -1.5657505f},
        {0, 0.0f, 0.0f, 0.0f, 1, -0.5354781f},
        {0, 0.3f, 0.7f, 1.9f, 3, -1.4687657f},
        // Unknown metrics fall back to Circular.
        {3, 0.3f, 0.7f, 1.9f, 1, -0.9054194f},
        {-1, 0.3f, 0.7f, 1.9f, 1, -0.9054194f},
    };
    for (const MetricCase& c : cases) {
        Base b = defaults(c.cellType);
        b.levels = c.levels;
        EXPECT_NEAR(b.evaluate(vec3(c.x, c.y, c.z)), c.expected, 1e-5) << c.cellType << " " << c.levels;
    }
}

TEST(WorleyCellular, NoLevelsGiveZero) {
    for (int levels : {0, -2}) {
        Base b = defaults();
        b.levels = levels;
        EXPECT_EQ(b.evaluate(vec3(0.3f, 0.7f, 1.9f)), 0.0f);
    }
}

TEST(WorleyCellular, TheMetricFunctionsLeaveThePointScaled) {
    Base b = defaults();
    b.levels = 2;
    auto p = vec3(0.3f, 0.7f, 1.9f);
    const float v = b.cellularCircular(p);
    EXPECT_FLOAT_EQ(v, b.evaluate(vec3(0.3f, 0.7f, 1.9f)));
    EXPECT_FLOAT_EQ(p.x, 0.3f * 1.4f * 1.4f);
}

TEST(WorleyCellular, ManyLevelsStopAtTheLimit) {
    Base b = defaults();
    b.levels = 64;
    const float at64 = b.evaluate(vec3(0.3f, 0.7f, 1.9f));
    b.levels = 1000000;
    EXPECT_EQ(b.evaluate(vec3(0.3f, 0.7f, 1.9f)), at64);
}

TEST(WorleyCellular, MissingDistancesEnterAsTheyAre) {
    // So far out that no feature point comes within 1e20 of the point: all three distances stay
    // 1e20 (Circular takes their square roots).
    Base b = defaults();
    b.shape_1 = 0.0f, b.shape_2 = 0.0f, b.shape_3 = 1.0f;
    EXPECT_FLOAT_EQ(b.evaluate(vec3(1e11f, 0.5f, 0.5f)), 1e10f * 2.5116162f);
    b.cell_type = 1;
    EXPECT_FLOAT_EQ(b.evaluate(vec3(1e21f, 0.5f, 0.5f)), 1e20f * 2.5116162f);
    b.cell_type = 2;
    EXPECT_FLOAT_EQ(b.evaluate(vec3(1e21f, 0.5f, 0.5f)), 1e20f * 2.5116162f);
}

TEST(WorleyCellular, InsertionKeepsTheThreeSmallest) {
    float D[3] = {1e20f, 1e20f, 1e20f};
    for (float d : {5.0f, 3.0f, 4.0f, 1.0f, 6.0f, 3.0f}) Base::insert(d, D);
    EXPECT_EQ(D[0], 1.0f);
    EXPECT_EQ(D[1], 3.0f);
    EXPECT_EQ(D[2], 3.0f);
}

TEST(WorleyCellular, FarCubesGiveTheMostNegativeIndex) {
    EXPECT_EQ(Base::cube(-0.5f), -1);
    EXPECT_EQ(Base::cube(2.0f), 2);
    EXPECT_EQ(Base::cube(3e9f), INT32_MIN);
    EXPECT_EQ(Base::cube(NAN), INT32_MIN);
}

}  // namespace
