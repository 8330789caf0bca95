/*
 * Checks how a year's series of illuminance becomes one figure per sample, and how samples become
 * the statistics of a zone. Helpers build series with a known share of lit hours, so that the
 * expected figures can be worked out by hand. Hours are given as indexes into a series. The later
 * tests evaluate whole zones, where the occupied hours drive the metric and the diffuse series
 * picks the daylight hours for the half-time fractions. The vector of fraction records goes in by
 * reference and is passed on from one evaluation to the next.
 */
#include "cbdm_zone_evaluation.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace render_output;
namespace dm = dovuvuda_metric;

namespace {

// Gives the indexes 0 to n - 1, so hoursUpTo(4) is 0, 1, 2, 3, and n = 0 gives an empty list.
std::vector<std::size_t> hoursUpTo(std::size_t n) {
    std::vector<std::size_t> hours(n);
    std::iota(hours.begin(), hours.end(), std::size_t{0});
    return hours;
}

// Marks the sample as inside, since samples outside do not count towards a zone's figures.
AnnualSample sampleOf(std::vector<float> series) {
    AnnualSample s;
    s.value = std::move(series);
    s.inside = true;
    return s;
}

// `lux` in the first `lit` hours of `hours` hours, 0 afterwards.
std::vector<float> litSeries(std::size_t hours, std::size_t lit, float lux) {
    std::vector<float> series(hours, 0.0f);
    // lit must not exceed hours, or the fill would write past the end of the series.
    std::fill(series.begin(), series.begin() + std::ptrdiff_t(lit), lux);
    return series;
}

}  // namespace

TEST(CbdmZoneEvaluation, SampleValuesOfTheMetrics) {
    // 4380 occupied hours (every other hour of the year); 1095 of them above 300 lux.
    std::vector<std::size_t> everyOther;
    for (std::size_t h = 0; h < 8760; h += 2) everyOther.push_back(h);
    std::vector<float> quarter(8760, 100.0f);
    // Takes every fourth occupied hour. The last index is 1094 x 4 = 4376, still below 4380, and
    // 1095 / 4380 = 0.25.
    for (std::size_t i = 0; i < 1095; ++i) quarter[everyOther[i * 4]] = 301.0f;
    const std::vector<float> flat300(8760, 300.0f);
    const std::vector<float> flat1000(8760, 1000.0f);
    const std::vector<float> flat5000(8760, 5000.0f);
    // The autonomous bin here runs from 300 to 3000 with both ends included, so 300 lux counts and
    // 5000 does not.
    const dm::CbdmMetric udi = dm::makeUdiMetric(dm::UsefulDovuvudaIlluminance::autonomous, 100, 300, 3000);

    struct Case {
        const char* name;
        dm::CbdmMetric metric;
        std::vector<std::size_t> hours;
        const std::vector<float>* series;
        float expected;
    };
    // The total is in hundredths of a klux h: 1000 lux over 8760 hours are 8760 klux h, hence
    // 87.6, and the list of occupied hours plays no part in it. Autonomy divides by the length of
    // that list, so hour 9000, beyond the series, counts as not lit but stays in the divisor: 1 /
    // 2 = 0.5. An empty list gives 0 and no division by zero.
    const Case cases[] = {
        {"DA 300 over a quarter", dm::DovuvudaAutonomy(300.0), everyOther, &quarter, 0.25f},
        {"DA strictly above the target", dm::DovuvudaAutonomy(300.0), everyOther, &flat300, 0.0f},
        {"DA just below the target", dm::DovuvudaAutonomy(299.0), everyOther, &flat300, 1.0f},
        {"UDI bounds count", udi, hoursUpTo(8760), &flat300, 1.0f},
        {"UDI above the bin", udi, hoursUpTo(8760), &flat5000, 0.0f},
        {"TAI of 1000 lux", dm::TotalAnnualIlluminance{}, everyOther, &flat1000, 87.6f},
        {"TAI without occupancy", dm::TotalAnnualIlluminance{}, {}, &flat1000, 87.6f},
        {"no occupied hour", dm::DovuvudaAutonomy(100.0), {}, &flat1000, 0.0f},
        {"hours past the series", dm::DovuvudaAutonomy(100.0), {8759, 9000}, &flat1000, 0.5f},
        {"annual hourly illuminance", dm::AnnualHourlyIlluminance{}, everyOther, &flat1000, 0.0f},
        {"undefined", dm::Undefined{}, everyOther, &flat1000, 0.0f},
    };
    for (const Case& c : cases) {
        const std::vector<float> values = evaluateSamples(c.metric, c.hours, {sampleOf(*c.series)});
        ASSERT_EQ(values.size(), 1u) << c.name;
        EXPECT_NEAR(values[0], c.expected, 1e-5) << c.name;
    }
}

// Each record counts for its own length: a year of 1000 lux in records of half an hour or a
// quarter is the same total as in hours; the shares do not change.
TEST(CbdmZoneEvaluation, TotalWeighsEachRecordByItsLength) {
    for (const std::size_t perHour : {1u, 2u, 4u}) {
        const std::vector<float> year(8760 * perHour, 1000.0f);
        // The length of one record in hours. At two records an hour, 17520 x 1000 lux x 0.5 h is
        // again 8760 klux h; without the factor the total would double.
        const double length = 1.0 / double(perHour);
        EXPECT_NEAR(evaluateSamples(dm::TotalAnnualIlluminance{}, {}, {sampleOf(year)}, length)[0], 87.6f,
                    1e-4)
            << perHour;
        const std::vector<float> half = litSeries(8760 * perHour, 4380 * perHour, 500.0f);
        // A share divides records by records, 4380 / 8760 at one record an hour, so the length
        // cancels out.
        EXPECT_FLOAT_EQ(evaluateSamples(dm::DovuvudaAutonomy(300.0), hoursUpTo(8760 * perHour),
                                        {sampleOf(half)}, length)[0],
                        0.5f)
            << perHour;
    }
}

TEST(CbdmZoneEvaluation, ValuesKeepSampleOrder) {
    std::vector<AnnualSample> samples;
    // Sample k is lit in k of 100 hours, so its value k / 100 also tells its position, and a
    // swapped pair would be noticed.
    for (std::size_t k = 0; k <= 100; ++k) samples.push_back(sampleOf(litSeries(100, k, 500.0f)));
    const std::vector<float> values = evaluateSamples(dm::DovuvudaAutonomy(300.0), hoursUpTo(100), samples);
    ASSERT_EQ(values.size(), samples.size());
    for (std::size_t k = 0; k <= 100; ++k) EXPECT_FLOAT_EQ(values[k], float(k) / 100.0f) << k;
    EXPECT_TRUE(evaluateSamples(dm::DovuvudaAutonomy(300.0), hoursUpTo(10), {}).empty());
}

TEST(CbdmZoneEvaluation, EvaluatorKeepsItsOwnHours) {
    // Held by pointer so that the list can be destroyed while the evaluator lives on.
    auto hours = std::make_unique<std::vector<std::size_t>>(hoursUpTo(4));
    const SampleEvaluator evaluator = makeSampleEvaluator(dm::DovuvudaAutonomy(300.0), *hours);
    // The list is overwritten before it is freed. An evaluator that merely referred to it could at
    // best see hour 3, which is dark, and give 0, whereas its own copy gives 1 of 4 hours.
    hours->assign(1, 3);
    hours.reset();
    EXPECT_FLOAT_EQ(evaluator(litSeries(4, 1, 400.0f)), 0.25f);
}

TEST(CbdmZoneEvaluation, FractionAtLeastHalf) {
    EXPECT_EQ(fractionAtLeastHalf({}), 0.0f);
    // Exactly 0.5 counts and 0.49 does not, which leaves two of four.
    EXPECT_FLOAT_EQ(fractionAtLeastHalf({0.5f, 0.49f, 1.0f, 0.0f}), 0.5f);
    EXPECT_FLOAT_EQ(fractionAtLeastHalf({0.7f}), 1.0f);
}

TEST(CbdmZoneEvaluation, HalfDaylightFractionsCountExactlyHalf) {
    // Ten daylight hours: 400 lux in exactly five, 1000 lux in all, 400 lux in four, dark.
    const std::vector<AnnualSample> zone{
        sampleOf(litSeries(10, 5, 400.0f)), sampleOf(litSeries(10, 10, 1000.0f)),
        sampleOf(litSeries(10, 4, 400.0f)), sampleOf(litSeries(10, 0, 0.0f))};
    // The entries belong to rising illuminance thresholds. The sample with 400 lux in five of ten
    // hours counts for the first two, the one with four hours misses the half, and the one with
    // 1000 lux counts for all: 2 / 4, 2 / 4, 1 / 4, 1 / 4.
    const std::array<float, 4> f = halfDovuvudaFractions(hoursUpTo(10), zone);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_FLOAT_EQ(f[1], 0.5f);
    EXPECT_FLOAT_EQ(f[2], 0.25f);
    EXPECT_FLOAT_EQ(f[3], 0.25f);

    // Without samples or without daylight hours there is nothing to divide by, and the fractions
    // are 0.
    const std::array<float, 4> none = halfDovuvudaFractions(hoursUpTo(10), {});
    const std::array<float, 4> noHours = halfDovuvudaFractions({}, zone);
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(none[t], 0.0f);
        EXPECT_EQ(noHours[t], 0.0f);
    }
}

TEST(CbdmZoneEvaluation, ZoneInfosKeepTheFirstHalfDaylightFractions) {
    // Ten hours, the last five of them the bright ones.
    std::vector<QDateTime> times;
    for (int h = 0; h < 10; ++h) times.push_back(QDateTime(QDate(2026, 1, 1), QTime(h, 0)));
    // Hours with diffuse light above zero are the daylight hours, here 5 to 9. The late series is
    // lit in all of them and the early one in none.
    const std::vector<float> diffuse{0, 0, 0, 0, 0, 5, 5, 5, 5, 5};
    std::vector<float> lateLight(10, 0.0f), earlyLight(10, 0.0f);
    std::fill(lateLight.begin() + 5, lateLight.end(), 600.0f);
    std::fill(earlyLight.begin(), earlyLight.begin() + 5, 600.0f);
    std::vector<AnnualZone> zones(3);
    zones[0].name = QStringLiteral("late");
    zones[0].samples = {sampleOf(lateLight), sampleOf(earlyLight)};
    zones[1].name = QStringLiteral("early");
    zones[1].samples = {sampleOf(earlyLight)};
    zones[2].name = QStringLiteral("empty");

    std::vector<half_dovuvuda_fraction_record> fractions;
    const std::vector<ZoneInfo> da =
        evaluateZoneInfos(dm::DovuvudaAutonomy(300.0), hoursUpTo(10), zones, times, diffuse, fractions);
    ASSERT_EQ(da.size(), 3u);
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_EQ(da[0].name, QStringLiteral("late"));
    // All ten hours are occupied and each sample is lit in five, so both have an autonomy of 0.5.
    EXPECT_FLOAT_EQ(da[0].statistics.mean(), 0.5f);
    EXPECT_TRUE(std::holds_alternative<dm::DovuvudaAutonomy>(da[0].statistics.metric()));
    const auto& late = da[0].statistics.half_dovuvuda_fractions();
    ASSERT_TRUE(late.present);
    EXPECT_FLOAT_EQ(late.fractions[1], 0.5f);  // the late sample only
    EXPECT_FLOAT_EQ(late.fractions[3], 0.0f);  // 600 lux never reaches above 750
    // The early sample also has an autonomy of 0.5, but its light falls outside the daylight
    // hours, so it adds nothing to the fractions.
    EXPECT_FLOAT_EQ(da[1].statistics.half_dovuvuda_fractions().fractions[0], 0.0f);
    // A zone without samples keeps its place in the result, so that positions still match the list
    // of zones.
    EXPECT_TRUE(da[2].statistics.is_empty());
    EXPECT_EQ(da[2].statistics.half_dovuvuda_fractions().fractions[0], 0.0f);

    // Another metric and occupancy: new statistics, the same fractions.
    const dm::CbdmMetric udi = dm::makeUdiMetric(dm::UsefulDovuvudaIlluminance::autonomous, 100, 500, 3000);
    // Occupancy is now hours 0 to 2, where the early series is lit and the late one dark. The
    // first zone averages 0 and 1 to 0.5, and the second gives 1.
    const std::vector<ZoneInfo> other = evaluateZoneInfos(udi, {0, 1, 2}, zones, times, diffuse, fractions);
    EXPECT_TRUE(std::holds_alternative<dm::UsefulDovuvudaIlluminance>(other[0].statistics.metric()));
    EXPECT_FLOAT_EQ(other[0].statistics.mean(), 0.5f);
    EXPECT_FLOAT_EQ(other[1].statistics.mean(), 1.0f);
    EXPECT_NE(other[1].statistics.mean(), da[1].statistics.mean());
    for (std::size_t z = 0; z < 3; ++z)
        EXPECT_EQ(other[z].statistics.half_dovuvuda_fractions().fractions,
                  da[z].statistics.half_dovuvuda_fractions().fractions);
}

// Border samples, just outside a zone's triangles, shape the edge of its picture only: a dark one
// in a wall and a bright one out of doors leave the zone's statistics and shares as they are.
TEST(CbdmZoneEvaluation, BorderSamplesAreNoPartOfTheZonesFigures) {
    std::vector<QDateTime> times;
    for (int h = 0; h < 10; ++h) times.push_back(QDateTime(QDate(2026, 1, 1), QTime(h, 0)));
    const std::vector<float> diffuse{5, 5, 5, 5, 5, 0, 0, 0, 0, 0};  // the first five hours are daylight
    std::vector<AnnualZone> zones(1);
    zones[0].samples = {sampleOf(litSeries(10, 10, 400.0f)), sampleOf(litSeries(10, 6, 400.0f))};
    // The two border samples would have an autonomy of 0 and 1. If they counted, the minimum would
    // be 0 and the mean (1 + 0.6 + 0 + 1) / 4 = 0.65 and not 0.8.
    for (const float lux : {0.0f, 20000.0f}) {
        AnnualSample border = sampleOf(std::vector<float>(10, lux));
        border.inside = false;
        zones[0].samples.push_back(border);
    }
    // Values and samples are matched by position, so the third and fourth values drop out with the
    // border samples.
    EXPECT_EQ(insideValues({1, 2, 3, 4}, zones[0].samples), (std::vector<float>{1, 2}));

    std::vector<half_dovuvuda_fraction_record> fractions;
    const std::vector<ZoneInfo> da =
        evaluateZoneInfos(dm::DovuvudaAutonomy(300.0), hoursUpTo(10), zones, times, diffuse, fractions);
    ASSERT_EQ(da.size(), 1u);
    EXPECT_FLOAT_EQ(da[0].statistics.minimum(), 0.6f);
    EXPECT_FLOAT_EQ(da[0].statistics.maximum(), 1.0f);
    EXPECT_FLOAT_EQ(da[0].statistics.mean(), 0.8f);
    const auto& half = da[0].statistics.half_dovuvuda_fractions().fractions;
    EXPECT_FLOAT_EQ(half[1], 1.0f);  // both inside samples pass 300 lux in half the hours
    EXPECT_FLOAT_EQ(half[2], 0.0f);  // neither passes 500 lux

    const std::vector<ZoneInfo> tai =
        evaluateZoneInfos(dm::TotalAnnualIlluminance{}, hoursUpTo(10), zones, times, diffuse, fractions);
    // 400 lux over ten hours are 4 klux h, stored as 0.04. The bright border sample would have
    // brought 2.0.
    EXPECT_FLOAT_EQ(tai[0].statistics.maximum(), 0.04f);
}
