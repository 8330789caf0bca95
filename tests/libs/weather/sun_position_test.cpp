#include "sun_position.h"

#include <gtest/gtest.h>

#include <cmath>

#include "perez_efficacy.h"

namespace {

TEST(SunPosition, CopenhagenAtMidsummer) {
    const QDateTime noon(QDate(2024, 6, 21), QTime(12, 0), Qt::UTC);
    const render::SunPosition p = render::sun_position(55.7, 12.6, noon);
    EXPECT_NEAR(p.altitude, 56.5, 0.1);
    EXPECT_NEAR(p.azimuth, 200.4, 0.2);

    const render::SunPosition q = render::sun_position(55.7, 12.6, noon.addSecs(-3600));
    EXPECT_NEAR(q.altitude, 57.7, 0.1);
    EXPECT_NEAR(q.azimuth, 175.1, 0.2);
}

TEST(SunPosition, FixedOffsetAndJulianFormsAgree) {
    const render::SunPosition utc =
        render::sun_position(55.7, 12.6, QDateTime(QDate(2024, 6, 21), QTime(12, 0), Qt::UTC));
    const render::SunPosition local = render::sun_position_at(55.7, 12.6, 2024, 6, 21, 13.0, 1.0);
    EXPECT_DOUBLE_EQ(local.altitude, utc.altitude);
    EXPECT_DOUBLE_EQ(local.azimuth, utc.azimuth);
    // An hour past midnight counted on the day before.
    const render::SunPosition late =
        render::sun_position_julian(55.7, 12.6, QDate(2024, 6, 20).toJulianDay(), 36.0);
    EXPECT_NEAR(late.altitude, utc.altitude, 1e-9);
    EXPECT_NEAR(late.azimuth, utc.azimuth, 1e-9);
}

TEST(SunPosition, AzimuthStaysInItsQuadrantInTheTropics) {
    // At 10 degrees north in June the sun passes north of the zenith: north-east in the morning,
    // north-west in the afternoon.
    const auto morning = render::sun_position_at(10.0, 0.0, 2024, 6, 21, 8.0, 0.0);
    const auto afternoon = render::sun_position_at(10.0, 0.0, 2024, 6, 21, 16.0, 0.0);
    EXPECT_GT(morning.azimuth, 0.0);
    EXPECT_LT(morning.azimuth, 90.0);
    EXPECT_GT(afternoon.azimuth, 270.0);
    EXPECT_LT(afternoon.azimuth, 360.0);
    // South of the tropic in June the sun stays in the north at noon.
    const auto south = render::sun_position_at(-30.0, 0.0, 2024, 6, 21, 12.0, 0.0);
    EXPECT_TRUE(south.azimuth < 10.0 || south.azimuth > 350.0) << south.azimuth;
}

TEST(SunPosition, EquatorPutsTheSunOnTheSideOfTheSeason) {
    // Early March the sun stands south of the equator: south-west in the afternoon.
    const auto march = render::sun_position_at(0.0, 0.0, 2024, 3, 1, 15.0, 0.0);
    EXPECT_GT(march.azimuth, 180.0);
    EXPECT_LT(march.azimuth, 270.0);
    const auto june = render::sun_position_at(0.0, 0.0, 2024, 6, 21, 15.0, 0.0);
    EXPECT_GT(june.azimuth, 270.0);
    EXPECT_LT(june.azimuth, 360.0);
}

// Positions of the NOAA solar calculator's algorithm (a few thousandths of a degree): polar day
// and night on both sides, the southern summer's sun to the north, a site far west of its zone's
// meridian, and places either side of the date line, in local standard time.
TEST(SunPosition, PublishedPositionsWorldwide) {
    const struct {
        const char* place;
        double latitude, longitude, hour, offset;
        int month, day;
        double azimuth, altitude;
    } cases[] = {
        {"Longyearbyen, midnight sun", 78.22, 15.65, 0.0, 1.0, 6, 21, 0.186, 11.659},
        {"Longyearbyen, polar night", 78.22, 15.65, 12.0, 1.0, 12, 21, 181.007, -11.661},
        {"McMurdo, midnight sun", -77.85, 166.67, 0.0, 12.0, 12, 21, 191.963, 11.565},
        {"McMurdo, polar night", -77.85, 166.67, 12.0, 12.0, 6, 21, 12.895, -11.614},
        {"Sydney, summer noon", -33.87, 151.21, 12.0, 10.0, 12, 21, 351.534, 79.465},
        {"Sydney, winter morning", -33.87, 151.21, 9.0, 10.0, 6, 21, 42.581, 18.909},
        {"Boise, far west of its meridian", 43.6, -116.2, 12.0, -7.0, 6, 21, 150.708, 67.655},
        {"Apia on UTC+13", -13.8, -172.0, 12.0, 13.0, 1, 1, 142.65, 78.171},
        {"Apia on UTC-11", -13.8, -172.0, 12.0, -11.0, 1, 1, 141.993, 78.162},
        {"179.9 E on UTC+12", 52.0, 179.9, 0.5, 12.0, 3, 1, 6.084, -45.523},
        {"179.9 W on UTC-12", 52.0, -179.9, 0.5, -12.0, 3, 1, 6.398, -45.126},
    };
    for (const auto& c : cases) {
        const render::SunPosition p =
            render::sun_position_at(c.latitude, c.longitude, 2024, c.month, c.day, c.hour, c.offset);
        EXPECT_NEAR(p.altitude, c.altitude, 0.03) << c.place;
        EXPECT_NEAR(p.azimuth, c.azimuth, 0.03 / std::cos(c.altitude * 3.14159265358979 / 180.0)) << c.place;
    }
}

TEST(SunPosition, DirectionFromAzimuthAndAltitude) {
    const vornVector east = render::direction_from_azimuth_altitude({90.0, 0.0});
    EXPECT_NEAR(east.x, 1.0, 1e-12);
    EXPECT_NEAR(east.y, 0.0, 1e-12);
    const vornVector up = render::direction_from_azimuth_altitude({123.0, 90.0});
    EXPECT_NEAR(up.z, 1.0, 1e-12);
    const vornVector v = render::direction_from_azimuth_altitude({210.0, 30.0});
    EXPECT_NEAR(v.length(), 1.0, 1e-12);
    EXPECT_NEAR(v.y, std::cos(210.0 * M_PI / 180.0) * std::cos(30.0 * M_PI / 180.0), 1e-12);
}

TEST(PerezEfficacy, ClearnessBins) {
    EXPECT_EQ(render::perez_clearness_bin(1.0f), 0);
    EXPECT_EQ(render::perez_clearness_bin(1.065f), 1);
    EXPECT_EQ(render::perez_clearness_bin(4.4f), 5);
    EXPECT_EQ(render::perez_clearness_bin(6.2f), 7);
    EXPECT_EQ(render::perez_clearness_bin(INFINITY), 7);
    EXPECT_EQ(render::perez_clearness_bin(NAN), 7);
}

TEST(PerezEfficacy, DirectNormalIlluminanceFromTheTable) {
    // Z = 0.5 rad, 100 W/m2 diffuse, 500 W/m2 direct: clearness 5.42 (bin 7),
    // air mass 1.139, brightness 0.0833, precipitable water exp(0.695) at 11 degrees.
    const double z = 0.5;
    const double k = 1.041 * z * z * z;
    const double clearness = (600.0 / 100.0 + k) / (1.0 + k);
    ASSERT_GT(clearness, 4.5);
    ASSERT_LT(clearness, 6.2);
    const double m = 1.0 / (std::cos(z) + 0.15 * std::pow(93.885 - z * 180.0 / M_PI, -1.253));
    const double delta = 100.0 * m / 1367.0;
    const double w = std::exp(0.07 * 11.0 - 0.075);
    const double efficacy = 105.75 + 0.77 * w - 1.26 * std::exp(5.73 * z - 5.0) - 34.44 * delta;
    EXPECT_NEAR(render::perez_direct_normal_illuminance(0.5f, 100.0f, 500.0f, 11.0f), 500.0 * efficacy, 0.5);
}

TEST(PerezEfficacy, DarkOrNegativeCasesGiveNoLight) {
    // No diffuse light: infinite clearness, the last bin, no brightness.
    EXPECT_NEAR(
        render::perez_direct_normal_illuminance(0.5f, 0.0f, 500.0f, 11.0f),
        500.0f * render::perez_direct_efficacy(7, render::perez_precipitable_water(11.0f), 0.5f, 0.0f), 0.5);
    // A low sun behind a bright, hazy sky drives the efficacy of bin 6 below zero.
    EXPECT_EQ(render::perez_direct_normal_illuminance(1.5f, 500.0f, 4500.0f, 11.0f), 0.0f);
}

TEST(PerezEfficacy, DiffuseEfficacyFromTheTable) {
    const float w = render::perez_precipitable_water(11.0f);
    EXPECT_NEAR(w, std::exp(0.695), 1e-5);
    const double expected = 97.24 - 0.46 * w + 12.0 * std::cos(1.0) - 8.91 * std::log(0.2);
    EXPECT_NEAR(render::perez_diffuse_efficacy(0, w, 1.0f, 0.2f), expected, 1e-3);
}

}  // namespace
