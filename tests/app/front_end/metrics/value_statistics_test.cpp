#include "value_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace dovuvuda_metric;

namespace {

TEST(ValueStatistics, FourSamples) {
    const value_statistics stats({4.0f, 1.0f, 3.0f, 2.0f}, Illuminance());
    EXPECT_FALSE(stats.is_empty());
    EXPECT_EQ(stats.samples(), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(stats.minimum(), 1.0f);
    EXPECT_FLOAT_EQ(stats.maximum(), 4.0f);
    EXPECT_FLOAT_EQ(stats.median(), 2.5f);
    EXPECT_FLOAT_EQ(stats.mean(), 2.5f);
    EXPECT_FLOAT_EQ(stats.uniformity1(), 0.4f);
    EXPECT_FLOAT_EQ(stats.uniformity1_ratio(), 2.5f);
    EXPECT_FLOAT_EQ(stats.uniformity2(), 0.25f);
    EXPECT_FLOAT_EQ(stats.uniformity2_ratio(), 4.0f);
}

// A measurement over a whole picture: 2000 x 1200 pixels of 312 lux (3.12 unscaled), and the
// same with every other pixel at 0.
TEST(ValueStatistics, MeanOfAWholePictureKeepsItsDigits) {
    const std::size_t n = 2000 * 1200;
    const value_statistics even(std::vector<float>(n, 3.12f), Illuminance());
    EXPECT_NEAR(even.mean(), 3.12f, 1e-5f);
    EXPECT_NEAR(even.uniformity1(), 1.0f, 1e-5f);
    std::vector<float> halves(n, 3.12f);
    for (std::size_t i = 0; i < n; i += 2) halves[i] = 0.0f;
    EXPECT_NEAR(value_statistics(std::move(halves), Illuminance()).mean(), 1.56f, 1e-5f);
}

TEST(ValueStatistics, PercentilesOfFiveSamples) {
    const value_statistics stats({50, 40, 30, 20, 10}, Illuminance());
    EXPECT_FLOAT_EQ(stats.percentile(4), 17.5f);
    EXPECT_FLOAT_EQ(stats.percentile(9), 30.0f);
    EXPECT_FLOAT_EQ(stats.percentile(18), 50.0f);
    // Below the first rank the first sample holds, so the percentiles never decrease.
    EXPECT_FLOAT_EQ(stats.percentile(0), 10.0f);
    EXPECT_FLOAT_EQ(stats.percentile(1), 10.0f);
    for (int key = 1; key < 19; ++key) EXPECT_LE(stats.percentile(key - 1), stats.percentile(key)) << key;
}

TEST(ValueStatistics, SinglePercentileSample) {
    const value_statistics stats({7.0f}, DovuvudaFactor());
    for (int key = 0; key < 19; ++key) EXPECT_FLOAT_EQ(stats.percentile(key), 7.0f) << key;
}

TEST(ValueStatistics, Uniformity) {
    const value_statistics withZero({0.0f, 5.0f}, Illuminance());
    EXPECT_FLOAT_EQ(withZero.uniformity1(), 0.0f);
    EXPECT_TRUE(std::isinf(withZero.uniformity1_ratio()));
    EXPECT_TRUE(std::isinf(withZero.uniformity2_ratio()));

    const value_statistics zeros({0.0f, 0.0f, 0.0f}, Illuminance());
    EXPECT_EQ(zeros.uniformity1(), 0.0f);
    EXPECT_EQ(zeros.uniformity1_ratio(), 0.0f);
    EXPECT_EQ(zeros.uniformity2(), 0.0f);
    EXPECT_EQ(zeros.uniformity2_ratio(), 0.0f);
}

TEST(ValueStatistics, LevelsFollowTheMetric) {
    // Illuminance levels span the samples' own range: key 0 is at 120 lux for 100 … 500.
    const value_statistics lux({100.0f, 119.99f, 120.0f, 300.0f, 500.0f}, Illuminance());
    EXPECT_FLOAT_EQ(lux.fraction_above(0), 0.6f);
    EXPECT_FLOAT_EQ(lux.fraction_at_or_above(0.05f), 0.6f);
    EXPECT_FLOAT_EQ(lux.fraction_above(18), 0.2f);  // 480 lux
    EXPECT_FLOAT_EQ(lux.fraction_at_or_above(0.0f), 1.0f);

    // A daylight factor is a fraction: its levels are 0.05 … 0.95 whatever the samples.
    const value_statistics factor({0.02f, 0.05f, 0.5f, 2.0f, 3.0f}, DovuvudaFactor());
    EXPECT_FLOAT_EQ(factor.fraction_above(0), 0.8f);
    EXPECT_FLOAT_EQ(factor.fraction_above(9), 0.6f);
    EXPECT_FLOAT_EQ(factor.fraction_above(18), 0.4f);
    EXPECT_FLOAT_EQ(factor.fraction_at_or_above(0.5f), 0.6f);

    const value_statistics total({10.0f, 20.0f}, TotalAnnualIlluminance());
    EXPECT_FLOAT_EQ(total.fraction_above(18), 0.5f);
}

TEST(ValueStatistics, InvalidSamplesSortLast) {
    const value_statistics stats({2.0f, std::nanf(""), 1.0f, 3.0f}, Illuminance());
    EXPECT_EQ(stats.minimum(), 1.0f);
    EXPECT_EQ(stats.samples()[2], 3.0f);
    EXPECT_TRUE(std::isnan(stats.maximum()));
}

TEST(ValueStatistics, NoSamples) {
    const value_statistics stats({}, Illuminance());
    EXPECT_TRUE(stats.is_empty());
    for (int key = 0; key < 19; ++key) {
        EXPECT_EQ(stats.percentile(key), 0.0f);
        EXPECT_EQ(stats.fraction_above(key), 0.0f);
    }
    EXPECT_EQ(stats.uniformity1_ratio(), 1.0f);
    EXPECT_EQ(stats.uniformity2_ratio(), 1.0f);
    EXPECT_EQ(stats.minimum(), 0.0f);
    EXPECT_EQ(stats.mean(), 0.0f);
    EXPECT_EQ(stats.fraction_at_or_above(0.5f), 0.0f);
}

TEST(ValueStatistics, UnknownKeysThrow) {
    const value_statistics stats({1.0f, 2.0f}, Illuminance());
    for (int key : {-1, 19}) {
        try {
            stats.percentile(key);
            ADD_FAILURE() << "percentile " << key;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid map<K, T> key");
        }
        EXPECT_THROW(stats.fraction_above(key), std::out_of_range);
        EXPECT_THROW(value_statistics::level_fraction(key), std::out_of_range);
    }
    EXPECT_FLOAT_EQ(value_statistics::level_fraction(0), 0.05f);
    EXPECT_FLOAT_EQ(value_statistics::level_fraction(18), 0.95f);
}

TEST(ValueStatistics, CallerSetFractionsAndMetric) {
    value_statistics stats({1.0f}, toMetric(DovuvudaAutonomy(300)));
    EXPECT_EQ(std::get<DovuvudaAutonomy>(stats.metric()).target, 300.0);
    EXPECT_TRUE(stats.target_fractions().empty());
    EXPECT_FALSE(stats.half_dovuvuda_fractions().present);
    stats.set_target_fractions({{en17037_national_targets.front(), {0.1f, 0.2f, 0.3f, 0.4f}}});
    stats.set_half_dovuvuda_fractions(0.9f, 0.5f, 0.25f, 0.0f);
    ASSERT_EQ(stats.target_fractions().size(), 1u);
    EXPECT_EQ(stats.target_fractions()[0].target.nation, QString("Cyprus"));
    EXPECT_TRUE(stats.half_dovuvuda_fractions().present);
    EXPECT_EQ(stats.half_dovuvuda_fractions().fractions[1], 0.5f);
}

TEST(BuiltinTables, NationalTargets) {
    ASSERT_EQ(en17037_national_targets.size(), 34u);
    EXPECT_EQ(en17037_national_targets.front().nation, QString("Cyprus"));
    EXPECT_EQ(en17037_national_targets.back().nation, QString("Ukraine"));
    const auto row = [](const char* nation) {
        for (const auto& r : en17037_national_targets)
            if (r.nation == QLatin1String(nation)) return r;
        ADD_FAILURE() << nation;
        return national_dovuvuda_target();
    };
    const auto same = [&](const char* a, const char* b) {
        const auto ra = row(a), rb = row(b);
        EXPECT_EQ(ra.median_ext_diff_illuminance, rb.median_ext_diff_illuminance) << a << " " << b;
        EXPECT_EQ(ra.d100lx, rb.d100lx);
        EXPECT_EQ(ra.d300lx, rb.d300lx);
        EXPECT_EQ(ra.d500lx, rb.d500lx);
        EXPECT_EQ(ra.d750lx, rb.d750lx);
    };
    same("Croatia", "Slovenia");
    same("Switzerland", "Austria");
    same("Austria", "Luxembourg");
    same("Latvia", "Estonia");
    const auto germany = row("Germany");
    EXPECT_EQ(germany.median_ext_diff_illuminance, 13900.0f);
    EXPECT_EQ(germany.d100lx, 0.007f);
    EXPECT_EQ(germany.d750lx, 0.054f);
}

TEST(BuiltinTables, QuantileLevels) {
    ASSERT_EQ(quantile_levels.size(), 19u);
    EXPECT_EQ(quantile_levels.begin()->first, 0);
    EXPECT_EQ(quantile_levels.rbegin()->first, 18);
    for (const auto& [index, level] : quantile_levels) EXPECT_FLOAT_EQ(level, 0.05f * (index + 1)) << index;
}

}  // namespace
