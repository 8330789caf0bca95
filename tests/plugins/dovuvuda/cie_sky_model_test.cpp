// CIE standard general sky: coefficients, luminance distribution, its quadrature and the sun.

#include "cie_sky_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorn::dovuvuda;

// Checks the sky model on its own, without a renderer session, against closed-form values and
// fixed reference numbers. A helper turns a type number, a zenith luminance and sun angles in
// degrees into a distribution, which the tests query for radiance along unit directions with z up,
// or for its horizontal illuminance. Radiance is expected as luminance divided by pi, so a zenith
// luminance of 1 reads 1/pi straight up. The coefficient lookup, the Julian date and the sun
// position are called directly as free functions.
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

// The lookup result is dropped, so callers pass types 1 to 16. The sun goes in twice, as an
// altitude in radians and as a unit vector, and both must come from the same angles.
CieSkyDistribution sky(int type, float lz, double sun_altitude_deg, double sun_azimuth_deg = 30.0) {
    CieSkyType t;
    cie_sky_type(type, t);
    const double a = sun_altitude_deg * kDeg, phi = sun_azimuth_deg * kDeg;
    const vornVector sun{std::cos(a) * std::cos(phi), std::cos(a) * std::sin(phi), std::sin(a)};
    return CieSkyDistribution(t, lz, static_cast<float>(a), sun);
}

vornVector direction_deg(double altitude, double azimuth) {
    const double a = altitude * kDeg, p = azimuth * kDeg;
    return {std::cos(a) * std::cos(p), std::cos(a) * std::sin(p), std::sin(a)};
}

TEST(CieSkyModel, QuadratureOfTheSkyIlluminance) {
    // Esky / Lz of the sky's own quadrature.
    const struct {
        int type;
        double ratio;
    } cases[] = {{1, 0.779709}, {5, 1.0}, {16, 0.777854}};
    for (const auto& c : cases)
        for (double altitude : {10.0, 30.0, 60.0}) {
            // A zenith luminance of 2 is divided out again below, so the ratio also checks linear
            // scaling: type 5 has to return 2.0. The ratio must not move with the sun's altitude
            // for these types.
            const CieSkyDistribution s = sky(c.type, 2.0f, altitude);
            EXPECT_NEAR(s.horizontal_illuminance() / 2.0, c.ratio, 2e-6) << "type " << c.type;
        }
    // The exact integral of the traditional overcast sky is 7/9 Lz.
    EXPECT_NEAR(sky(16, 1.0f, 30).horizontal_illuminance(), 7.0 / 9.0, 1e-3);
}

TEST(CieSkyModel, UniformSkyTypeIsFlat) {
    const CieSkyDistribution s = sky(5, 3.0f, 25.0, 140.0);
    for (double alt : {0.5, 10.0, 45.0, 89.9})
        for (double az : {0.0, 140.0, 300.0})
            EXPECT_NEAR(s.sky_radiance(direction_deg(alt, az)), 3.0 / kPi, 1e-6);
}

TEST(CieSkyModel, OvercastLawGoesFromZenithToOneThirdAtTheHorizon) {
    for (double sun : {-10.0, 20.0, 80.0}) {
        const CieSkyDistribution s = sky(16, 1.0f, sun);
        EXPECT_NEAR(s.sky_radiance({0, 0, 1}), 1.0 / kPi, 1e-7);
        // Just above the horizon rather than on it, since a direction with z = 0 gets no sky
        // radiance at all.
        EXPECT_NEAR(s.sky_radiance(direction_deg(1e-7, 77)), 1.0 / (3 * kPi), 1e-7);
        // With sin 30 = 0.5 the law gives (1 + 1) / 3, two thirds of the zenith value, or about
        // 0.2122.
        EXPECT_NEAR(s.sky_radiance(direction_deg(30, 0)), (1.0 + 2 * 0.5) / 3 / kPi, 1e-7);
    }
}

TEST(CieSkyModel, EveryTypeHasItsZenithLuminanceAtTheZenith) {
    for (int type = 1; type <= 16; ++type)
        for (double sun : {5.0, 35.0, 70.0})
            EXPECT_NEAR(sky(type, 1.0f, sun).sky_radiance({0, 0, 1}), 1.0 / kPi, 1e-6) << "type " << type;
}

TEST(CieSkyModel, ClearSkyIsBrightestNearTheSun) {
    const CieSkyDistribution s = sky(12, 1.0f, 30.0, 60.0);
    const float near_sun = s.sky_radiance(direction_deg(32, 60));
    const float opposite = s.sky_radiance(direction_deg(32, 240));
    EXPECT_GT(near_sun, 5 * opposite);
    // The horizon itself belongs to the dark side: z must be above zero for any radiance.
    EXPECT_EQ(s.sky_radiance({0.0, 1.0, 0.0}), 0.0f);
    EXPECT_EQ(s.sky_radiance({0.0, 0.6, -0.8}), 0.0f);
}

TEST(CieSkyModel, SkyTypes) {
    CieSkyType t;
    for (int unknown : {0, 17, -1}) {
        // A failed lookup still fills the output, with the coefficients of type 1, so a caller may
        // go on with it.
        EXPECT_FALSE(cie_sky_type(unknown, t));
        EXPECT_EQ(t.type, 1);
        EXPECT_EQ(t.a, 4.0f);
        EXPECT_EQ(t.b, -0.7f);
    }
    ASSERT_TRUE(cie_sky_type(15, t));
    EXPECT_EQ(t.c, 24.0f);
    EXPECT_EQ(t.d, -2.8f);
    EXPECT_EQ(t.e, 0.15f);
    EXPECT_EQ(t.cloudiness, 0.0f);
    ASSERT_TRUE(cie_sky_type(7, t));
    EXPECT_EQ(t.cloudiness, 0.5f);
    ASSERT_TRUE(cie_sky_type(16, t));
    EXPECT_TRUE(t.overcast_law);
    EXPECT_EQ(t.cloudiness, 1.0f);  // the overcast zenith luminance
}

TEST(CieSkyModel, JulianDate) {
    EXPECT_DOUBLE_EQ(cie_julian_date(2000, 1, 1, 12.0), 2451545.0);
    // Julian days begin at noon, so midnight falls on a half.
    EXPECT_DOUBLE_EQ(cie_julian_date(2007, 8, 8, 0.0), 2454320.5);
}

TEST(CieSkyModel, SunAltitudeAtNoonIsNinetyDegreesLessTheLatitudeDistance) {
    // At solar noon the altitude is 90 deg - |latitude - declination|.
    const struct {
        float latitude;
        int month, day;
        double declination;  // degrees, approximate
    } cases[] = {{52.0f, 6, 21, 23.44}, {52.0f, 12, 21, -23.44}, {0.0f, 3, 21, 0.2}, {-33.9f, 6, 21, 23.44}};
    for (const auto& c : cases) {
        const CieSunPosition sun = cie_sun_position(c.latitude, 2007, c.month, c.day, 12.0f);
        // For example 52 N in June gives 90 - |52 - 23.44| = 61.44 degrees, and 33.9 S on the same
        // day 90 - 57.34 = 32.66.
        EXPECT_NEAR(sun.altitude / kDeg, 90.0 - std::fabs(c.latitude - c.declination), 0.3);
        EXPECT_NEAR(sun.direction.length(), 1.0, 1e-12);
        EXPECT_NEAR(sun.direction.z, std::sin(sun.altitude), 1e-9);
    }
    // Midnight in winter at 52 N: far below the horizon.
    EXPECT_LT(cie_sun_position(52.0f, 2007, 12, 21, 0.0f).altitude, -50 * kDeg);
}

}  // namespace
