#include "dcm_sky_illuminance.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "weather/sky_division.h"

using namespace sensor_point_evaluation;

namespace {

using Coefficients = std::array<float, 146>;

sky_matrix::Column greySky(float luminance) {
    sky_matrix::Column column{};
    column.fill(luminance);
    return column;
}

weather_data diffuseWeather(std::vector<float> diffuse) {
    weather_data weather;
    weather.diffuse_horizontal_illuminance = std::move(diffuse);
    return weather;
}

double solidAngle(int patch) {
    return sky_division::patch_solid_angle(patch, sky_division::patches_145_dc);
}

// The integral of the cosine of the zenith angle over a patch (its projected solid angle on a
// horizontal plane).
double projectedSolidAngle(int patch) {
    const sky_division::patch_range r = sky_division::patch_bounds(patch, sky_division::patches_145_dc);
    double width = static_cast<double>(r.phi_max) - r.phi_min;
    if (width <= 0.0) width += 2.0 * M_PI;
    const double high = std::cos(static_cast<double>(r.theta_min)),
                 low = std::cos(static_cast<double>(r.theta_max));
    return width * (high * high - low * low) / 2.0;
}

double centreCosine(int patch) {
    return std::cos(sky_division::patch_centre(patch, sky_division::patches_145_dc).theta);
}

// The solid angle a patch's luminance of the matrix stands for: the matrix is scaled so that each
// patch seen from its centre lights a horizontal plane, the coefficients integrate over the patch.
double matrixSolidAngle(int patch) {
    return solidAngle(patch) * solidAngle(patch) * centreCosine(patch) / projectedSolidAngle(patch);
}

// A column whose sky is dark and whose ground row is a ground of reflectance 0.2 under the
// given global horizontal illuminance, as gendaymtx writes it.
sky_matrix::Column groundOnly(double globalHorizontal) {
    sky_matrix::Column column{};
    for (int k = 0; k < 3; ++k) column[k] = static_cast<float>(0.2 * globalHorizontal / M_PI);
    return column;
}

TEST(DcmSkyIlluminance, GroundTermFromTheGroundRowOfTheHour) {
    // 0.4 x d[0] x the global horizontal illuminance: the sunlit ground counts, not only the
    // diffuse part the weather lists, which plays no part.
    Coefficients d{};
    d[0] = 0.01f;
    const std::vector<sky_matrix::Column> matrix = {groundOnly(20000.0), groundOnly(65000.0),
                                                    groundOnly(0.0)};
    const auto series =
        skyIlluminanceSeries(matrix, diffuseWeather({20000.0f, 20000.0f, 20000.0f}), d.data());
    ASSERT_EQ(series.size(), 3u);
    EXPECT_FLOAT_EQ(series[0], 80.0f);
    EXPECT_FLOAT_EQ(series[1], 260.0f);
    EXPECT_EQ(series[2], 0.0f);
    EXPECT_FLOAT_EQ(groundLuminance(matrix[1]), static_cast<float>(0.2 * 65000.0 / M_PI));
    // A coloured ground counts by the same luminance weights as the sky.
    sky_matrix::Column red{};
    red[0] = 1000.0f;
    EXPECT_FLOAT_EQ(groundLuminance(red), 299.0f);
}

// A patch lit alone above the lowest band (there the matrix's gradient runs from the patch to the
// band above it).
TEST(DcmSkyIlluminance, GreyPatchAddsLuminanceTimesCoefficientTimesSolidAngle) {
    for (int patch : {31, 60, 61, 100, 144, 145}) {
        Coefficients d{};
        d[patch] = 0.37f;
        sky_matrix::Column column{};
        for (int k = 0; k < 3; ++k) column[3 * patch + k] = 2500.0f;
        const auto series = skyIlluminanceSeries({column}, diffuseWeather({0.0f}), d.data());
        ASSERT_EQ(series.size(), 1u);
        EXPECT_NEAR(series[0], 2500.0 * 0.37 * matrixSolidAngle(patch), 1e-5 * series[0]) << patch;
    }
    // A band 12 degrees high: the centre's cosine over the patch's mean, 1 / cos 6 degrees.
    EXPECT_NEAR(matrixSolidAngle(30) / solidAngle(30), 1.0 / std::cos(6.0 * M_PI / 180.0), 1e-6);
    // A coloured patch counts by its luminance weights.
    Coefficients d{};
    d[35] = 1.0f;
    sky_matrix::Column red{};
    red[3 * 35] = 1000.0f;
    EXPECT_NEAR(skyIlluminanceSeries({red}, diffuseWeather({0.0f}), d.data())[0],
                299.0 * matrixSolidAngle(35), 1e-3);
}

// A uniform sky as the matrix holds it (scaled so that the patches seen from their centres give
// pi L on a horizontal plane), on the coefficients of an unobstructed point facing up (each the
// mean cosine over its patch, as the simulations give it): exactly pi L. The plain solid angles
// read it 0.55 % low.
TEST(DcmSkyIlluminance, UniformSkyOnHorizontalPointGivesPiL) {
    Coefficients d{};
    double centres = 0.0, plain = 0.0;
    for (int j = 1; j < 146; ++j) {
        d[j] = static_cast<float>(projectedSolidAngle(j) / solidAngle(j));
        centres += solidAngle(j) * centreCosine(j);
    }
    const float luminance = static_cast<float>(1000.0 * M_PI / centres);
    for (int j = 1; j < 146; ++j) plain += d[j] * solidAngle(j) * luminance;
    const auto series = skyIlluminanceSeries({greySky(luminance)}, diffuseWeather({0.0f}), d.data());
    EXPECT_NEAR(series[0], M_PI * 1000.0, 1e-4 * M_PI * 1000.0);
    EXPECT_NEAR(plain / (M_PI * 1000.0), 0.9945, 0.0005);
}

// A sky whose luminance rises linearly with the altitude, in the matrix as gendaymtx scales its
// patches, and a receiver that sees the lowest band's lower half alone (a window's edge cuts it),
// its coefficients and first moments in altitude taken over what it sees: the combination gives
// the receiver's light of that sky within 0.1 %; read as uniform patches, 5 % too much.
TEST(DcmSkyIlluminance, MomentsGiveThePartOfAPatchAWindowLetsThrough) {
    constexpr int scheme = sky_division::patches_145_dc;
    const auto sky = [](double altitude) { return 1.0 + 2.0 * altitude; };
    const double deg = M_PI / 180.0;
    // The true sky's horizontal illuminance, and its light on a horizontal receiver through the
    // lowest band's lower half (0 to 6 degrees), by fine sums over the altitude.
    double horizontal = 0.0, seen = 0.0;
    constexpr int steps = 9000;
    for (int k = 0; k < steps; ++k) {
        const double a = (k + 0.5) / steps * M_PI / 2.0, da = M_PI / 2.0 / steps;
        const double e = sky(a) * std::sin(a) * std::cos(a) * da * 2.0 * M_PI;
        horizontal += e;
        if (a < 6.0 * deg) seen += e;
    }
    // The matrix: each patch's centre value, scaled as its patches seen from their centres give
    // the horizontal illuminance.
    double centres = 0.0;
    for (int p = 1; p < 146; ++p) {
        const double a = M_PI / 2.0 - sky_division::patch_centre(p, scheme).theta;
        centres += sky(a) * solidAngle(p) * std::sin(a);
    }
    sky_matrix::Column column{};
    for (int p = 1; p < 146; ++p) {
        const double a = M_PI / 2.0 - sky_division::patch_centre(p, scheme).theta;
        for (int k = 0; k < 3; ++k) column[3 * p + k] = static_cast<float>(sky(a) * horizontal / centres);
    }
    // The receiver's coefficients and moments: the lowest band's patches, over 0 to 6 degrees.
    Coefficients d{};
    std::array<float, SkyLuminanceMatrix::momentPatches> m{};
    for (int p = 1; p <= 30; ++p) {
        const double centre = M_PI / 2.0 - sky_division::patch_centre(p, scheme).theta;
        double light = 0.0, moment = 0.0;
        for (int k = 0; k < steps / 10; ++k) {
            const double a = (k + 0.5) / (steps / 10) * 6.0 * deg, da = 6.0 * deg / (steps / 10);
            const double e = std::sin(a) * std::cos(a) * da * 12.0 * deg;
            light += e;
            moment += e * (a - centre);
        }
        d[p] = static_cast<float>(light / solidAngle(p));
        m[p - 1] = static_cast<float>(moment / solidAngle(p));
    }
    weather_data weather = diffuseWeather({1.0f});
    const SkyLuminanceMatrix matrix({column}, weather);
    float with = 0.0f, without = 0.0f;
    const float* coefficients = d.data();
    const float* moments = m.data();
    float* out = &with;
    accumulateSkyIlluminance(matrix, &coefficients, &moments, &out, 1, 1);
    out = &without;
    accumulateSkyIlluminance(matrix, &coefficients, &out, 1, 1);
    EXPECT_NEAR(with, seen, 1e-3 * seen);
    EXPECT_GT(without, 1.04 * seen);
    // An unobstructed horizontal receiver, with its moments, gets the matrix's own horizontal
    // illuminance.
    Coefficients open{};
    std::array<float, SkyLuminanceMatrix::momentPatches> openMoments{};
    for (int p = 1; p < 146; ++p) {
        open[p] = static_cast<float>(projectedSolidAngle(p) / solidAngle(p));
        if (p > 144) continue;
        const sky_division::patch_range r = sky_division::patch_bounds(p, scheme);
        const double centre = M_PI / 2.0 - sky_division::patch_centre(p, scheme).theta;
        const double a0 = M_PI / 2.0 - r.theta_max, a1 = M_PI / 2.0 - r.theta_min;
        double width = static_cast<double>(r.phi_max) - r.phi_min;
        if (width <= 0.0) width += 2.0 * M_PI;
        double moment = 0.0;
        for (int k = 0; k < 400; ++k) {
            const double a = a0 + (k + 0.5) * (a1 - a0) / 400;
            moment += std::sin(a) * std::cos(a) * (a - centre) * (a1 - a0) / 400 * width;
        }
        openMoments[p - 1] = static_cast<float>(moment / solidAngle(p));
    }
    float level = 0.0f;
    const float* oc = open.data();
    const float* om = openMoments.data();
    out = &level;
    accumulateSkyIlluminance(matrix, &oc, &om, &out, 1, 1);
    EXPECT_NEAR(level, horizontal, 1e-4 * horizontal);
}

TEST(DcmSkyIlluminance, EmptyMatrix) {
    Coefficients d{};
    d.fill(1.0f);
    EXPECT_TRUE(skyIlluminanceSeries({}, diffuseWeather({1000.0f}), d.data()).empty());
    std::vector<float> accumulated{1.0f, 2.0f};
    accumulateSkyIlluminance(accumulated, {}, diffuseWeather({1000.0f, 1000.0f}), d.data());
    EXPECT_EQ(accumulated, (std::vector<float>{1.0f, 2.0f}));
}

TEST(DcmSkyIlluminance, DirectThenIndirectSkyAddUp) {
    Coefficients direct{}, indirect{};
    for (int j = 0; j < 146; ++j) {
        direct[j] = 0.001f * static_cast<float>(j % 7);
        indirect[j] = 0.0005f * static_cast<float>(j % 5);
    }
    std::vector<sky_matrix::Column> matrix;
    for (int h = 0; h < 4; ++h) {
        sky_matrix::Column column{};
        for (int i = 0; i < sky_matrix::ColumnSize; ++i)
            column[i] = static_cast<float>((i * 37 + h * 11) % 900);
        matrix.push_back(column);
    }
    const weather_data weather = diffuseWeather({0.0f, 5000.0f, 12000.0f, 30000.0f});

    std::vector<float> total(matrix.size(), 0.0f);
    accumulateSkyIlluminance(total, matrix, weather, direct.data());
    accumulateSkyIlluminance(total, matrix, weather, indirect.data());
    const auto directSeries = skyIlluminanceSeries(matrix, weather, direct.data());
    const auto indirectSeries = skyIlluminanceSeries(matrix, weather, indirect.data());
    for (size_t h = 0; h < matrix.size(); ++h) {
        EXPECT_GT(directSeries[h], 0.0f);
        EXPECT_EQ(total[h], directSeries[h] + indirectSeries[h]) << h;
    }
}

TEST(DcmSkyIlluminance, ReadsNoHourBeyondTheWeatherOrTheOutput) {
    Coefficients d{};
    d[0] = 0.01f;
    const std::vector<sky_matrix::Column> matrix(3, groundOnly(20000.0));
    const auto series = skyIlluminanceSeries(matrix, diffuseWeather({20000.0f, 20000.0f}), d.data());
    ASSERT_EQ(series.size(), 3u);
    EXPECT_FLOAT_EQ(series[1], 80.0f);
    EXPECT_EQ(series[2], 0.0f);

    std::vector<float> shortOutput{1.0f};
    accumulateSkyIlluminance(shortOutput, matrix, diffuseWeather({20000.0f, 20000.0f, 20000.0f}), d.data());
    ASSERT_EQ(shortOutput.size(), 1u);
    EXPECT_FLOAT_EQ(shortOutput[0], 81.0f);
}

// The luminance matrix made once and read in blocks gives every list what its own pass gives, up
// to float rounding: lists in a block of four and a rest, hours over one block of rows and a rest,
// and two lists into one series add up; no hour beyond the weather or the asked hours is touched.
TEST(DcmSkyIlluminance, BlockedPassesAgreeWithOnePassPerList) {
    constexpr std::size_t hours = 150, lists = 6;
    std::vector<sky_matrix::Column> matrix;
    for (std::size_t h = 0; h < hours; ++h) {
        sky_matrix::Column column{};
        for (int i = 0; i < sky_matrix::ColumnSize; ++i)
            column[i] = static_cast<float>((i * 37 + static_cast<int>(h) * 11) % 900);
        matrix.push_back(column);
    }
    const weather_data weather = diffuseWeather(std::vector<float>(hours - 10, 1000.0f));
    std::vector<Coefficients> d(lists);
    for (std::size_t k = 0; k < lists; ++k)
        for (int j = 0; j < 146; ++j) d[k][j] = 0.0001f * static_cast<float>((j * (k + 3)) % 13);

    const SkyLuminanceMatrix luminance(matrix, weather);
    EXPECT_EQ(luminance.hours(), hours - 10);
    std::vector<std::vector<float>> out(lists, std::vector<float>(hours, 0.0f));
    std::vector<const float*> coefficients;
    std::vector<float*> outputs;
    for (std::size_t k = 0; k < lists; ++k) {
        coefficients.push_back(d[k].data());
        outputs.push_back(out[k].data());
    }
    // The last list adds into the first list's series.
    outputs.back() = out[0].data();
    accumulateSkyIlluminance(luminance, coefficients.data(), outputs.data(), lists, hours - 20);
    for (std::size_t k = 0; k + 1 < lists; ++k) {
        std::vector<float> expected = skyIlluminanceSeries(matrix, weather, d[k].data());
        if (k == 0) accumulateSkyIlluminance(expected, matrix, weather, d[lists - 1].data());
        for (std::size_t h = 0; h < hours; ++h) {
            if (h >= hours - 20) {
                EXPECT_EQ(out[k][h], 0.0f) << k << " " << h;
                continue;
            }
            ASSERT_GT(expected[h], 0.0f);
            EXPECT_NEAR(out[k][h], expected[h], 1e-5 * expected[h]) << k << " " << h;
        }
    }
}

}  // namespace
