/*
 * Checks the functions that pick a chain of colour mappers for a mapping mode, describe the
 * legend, fill the weather rows and derive the top of a colour range from data. Chains are walked
 * from the outermost mapper inwards through inner(), where null marks the end. The range tests
 * combine a table of worked values with a sweep over many magnitudes.
 */
#include "cbdm_toolset.h"

#include <gtest/gtest.h>

#include <variant>

#include "info_widget.h"

using namespace render_output;

TEST(CbdmToolset, ChainsByMapping) {
    const FalseColorMap map = predefinedFalseColorMaps().front();
    const std::vector<Rgb> values(4);
    const std::vector<bool> mask(4, true);
    // The values and the mask are passed by address, so they are locals that outlive the mappers.
    // Both hold 2 x 2 = 4 entries to match the size given at the end.
    auto fc = makeCbdmColorMapper(0, 100, FalseColor, map, 0.1f, 2.2f, &values, &mask, 2, 2);
    ASSERT_NE(dynamic_cast<const FalseColorMapper*>(fc.get()), nullptr);
    EXPECT_EQ(fc->inner(), nullptr);

    auto iso = makeCbdmColorMapper(0, 100, IsoContour, map, 0.1f, 2.2f, &values, &mask, 2, 2);
    ASSERT_NE(dynamic_cast<const IsoContourColorMapper*>(iso.get()), nullptr);
    // Each link is asserted before the next line goes through it, as a missing link would
    // otherwise be a null dereference.
    ASSERT_NE(dynamic_cast<const GammaCorrectionColorMapper*>(iso->inner()), nullptr);
    ASSERT_NE(dynamic_cast<const AverageColorMapper*>(iso->inner()->inner()), nullptr);
    EXPECT_EQ(iso->inner()->inner()->inner(), nullptr);

    // 7 is treated like NoMapping: a mode that is neither false colour nor contour gets the plain
    // chain of gamma correction over averaging.
    for (int mapping : {int(NoMapping), 7}) {
        auto plain = makeCbdmColorMapper(0, 100, mapping, map, 0.1f, 2.2f, &values, &mask, 2, 2);
        ASSERT_NE(dynamic_cast<const GammaCorrectionColorMapper*>(plain.get()), nullptr);
        EXPECT_NE(dynamic_cast<const AverageColorMapper*>(plain->inner()), nullptr);
    }
}

TEST(CbdmToolset, LegendDescriptions) {
    const FalseColorMap map = predefinedFalseColorMaps().back();
    const LegendDescription da =
        makeCbdmLegendDescription(dovuvuda_metric::DovuvudaAutonomy(300.0), 0, 100, FalseColor, map, 2);
    EXPECT_EQ(da.title, QStringLiteral("Daylight autonomy"));
    // The target of 300 lux is shown in the unit, not in the title.
    EXPECT_EQ(da.unit, QStringLiteral("% (300)"));
    EXPECT_EQ(da.map.name(), map.name());
    EXPECT_EQ(da.maximum, 100.0f);
    EXPECT_EQ(da.decimals, 2);
    const LegendDescription none =
        makeCbdmLegendDescription(dovuvuda_metric::TotalAnnualIlluminance{}, 50, 500, NoMapping, map, 0);
    EXPECT_EQ(none.mode, NoMapping);
    EXPECT_TRUE(none.title.isEmpty());
}

TEST(CbdmToolset, TotalAnnualIlluminanceTest) {
    EXPECT_TRUE(dovuvuda_metric::isTotalAnnualIlluminance(dovuvuda_metric::TotalAnnualIlluminance{}));
    EXPECT_FALSE(dovuvuda_metric::isTotalAnnualIlluminance(dovuvuda_metric::DovuvudaAutonomy(300.0)));
    EXPECT_FALSE(dovuvuda_metric::isTotalAnnualIlluminance(dovuvuda_metric::Undefined{}));
}

TEST(CbdmToolset, WeatherRows) {
    InfoWidget info;
    CbdmWeatherInfo weather{QStringLiteral("Oslo"), QStringLiteral("NOR"), 59.9f, -10.7f, 15};
    weather.fillInfoWidget(info);
    EXPECT_EQ(info.rowValue(0), QStringLiteral("Oslo, NOR"));
    EXPECT_TRUE(info.rowValue(1).contains(QStringLiteral("59.9 N")));
    EXPECT_EQ(info.rowValue(3), QStringLiteral("15 CW"));
}

// The data's 98th percentile (kept in hundredths of the unit) rounded up to a plain number at most
// 25 % above it.
TEST(CbdmToolset, NiceRangeMaximumFollowsTheData) {
    // Expected maxima are a hundred times the stored values before rounding: 1.3 becomes 130 and
    // goes up to 150, 1.51 becomes 151 and goes up to 175. Empty data and all zeros have no top to
    // follow and give 1.
    struct Case {
        std::vector<float> values;
        float maximum;
    } const cases[] = {
        {{}, 1.0f},
        {{0.0f, 0.0f}, 1.0f},
        {{12.0f, 50.0f, 190.0f}, 20000.0f},  // 1,200 to 19,000 klux h
        {{0.4f, 0.6f, 1.3f}, 150.0f},
        {{0.011f}, 1.25f},
        {{2.01f}, 250.0f},
        {{1.51f}, 175.0f},
        {{3.01f}, 350.0f},
        {{4.01f}, 500.0f},
        {{8.01f}, 1000.0f},
        {{200.01f}, 25000.0f},  // once 50,000 klux h for zones reaching 20,000
        {{2.4f}, 250.0f},
        {{4.9f}, 500.0f},
        {{1.0f}, 100.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(niceRangeMaximum(c.values), c.maximum) << c.maximum;
    // One bright outlier among a hundred values does not stretch the range.
    std::vector<float> room(99, 10.0f);
    // With 99 values of 10 and one of 1000, the 98th percentile is still 10, hence 10 x 100 =
    // 1000. Following the largest value would give at least 100000.
    room.push_back(1000.0f);
    EXPECT_FLOAT_EQ(niceRangeMaximum(room), 1000.0f);
    // Whatever the data, the top lies within 25 % above their 98th percentile.
    for (double v = 0.013; v < 5e5; v *= 1.037) {
        // A single value is its own percentile. The factor of 1.037 is small against the 25 %
        // allowed, so the sweep also lands between the plain numbers, and the slack of 1e-6
        // absorbs float rounding.
        const float top = niceRangeMaximum({float(v)});
        EXPECT_GE(top, float(v * 100.0) * (1.0f - 1e-6f)) << v;
        EXPECT_LE(top, float(v * 125.0) * (1.0f + 1e-6f)) << v;
    }
}
