// Sky patches of the daylight plug-in: numbering, bounds, solid angles and the containment test.

#include "sky_patches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace vorn::dovuvuda;

// Sky patch angles are in radians throughout. The tables in these tests are written in degrees and
// multiplied by kDeg.
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;

// Shortest way round the circle between two azimuths. 359 and 1 degrees differ by 358, which comes
// back as 2; whole turns are dropped first by fmod.
double angle_difference(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 2 * kPi);
    return std::min(d, 2 * kPi - d);
}

// The first angle is measured from the zenith, not up from the horizon: 0 is straight up and 90
// lies on the horizon. (60, 0) gives about (0.866, 0, 0.5).
vornVector direction_deg(double zenith, double azimuth) {
    return {std::sin(zenith * kDeg) * std::cos(azimuth * kDeg),
            std::sin(zenith * kDeg) * std::sin(azimuth * kDeg), std::cos(zenith * kDeg)};
}

// Scheme 2 counts azimuth upwards from 0, with its first centre half a patch in (6 of 12 degrees).
// Scheme 3 starts centred on 90 and counts down. Its 60 degree band starts at patch 61 with steps
// of 15, so patch 67 is at 90 - 6 * 15 = 0.
TEST(SkyPatches, PatchCentres) {
    const struct {
        int scheme, patch;
        double zenith, azimuth;
    } cases[] = {
        {3, 1, 84, 90}, {3, 2, 84, 78}, {3, 31, 72, 90},  {3, 67, 60, 0},
        {2, 1, 84, 6},  {2, 2, 84, 18}, {2, 61, 60, 7.5}, {1, 2, 30, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " patch " << c.patch);
        const sky_patch_location loc = sky_patch_locate(c.patch, c.scheme);
        const sky_patch_angles a = sky_patch_centre(loc.band, loc.index, c.scheme);
        EXPECT_NEAR(a.zenith, c.zenith * kDeg, 1e-12);
        // Azimuths are compared round the circle, so a centre reported as 360 degrees, or a hair
        // below it, still matches 0.
        EXPECT_NEAR(angle_difference(a.azimuth, c.azimuth * kDeg), 0.0, 1e-6);
    }
}

TEST(SkyPatches, CentresAgreeWithTheProgramsSkyDivision) {
    for (int scheme : {2, 3})
        for (int p = 1; p < sky_patch_count(scheme); ++p) {
            const sky_patch_location loc = sky_patch_locate(p, scheme);
            const sky_patch_angles a = sky_patch_centre(loc.band, loc.index, scheme);
            const sky_division::angles b = sky_division::patch_centre(p, scheme);
            EXPECT_DOUBLE_EQ(a.zenith, b.theta) << p;
            // No wrapping is applied here: both sides must report the azimuth in the same turn,
            // equal to within a few units in the last place.
            EXPECT_DOUBLE_EQ(a.azimuth, b.phi) << p;
        }
}

// Patches are numbered from 1, and together they must fill 2 pi without gap or overlap. Number 0
// is the ground, a full hemisphere of its own that is left out of the sum.
TEST(SkyPatches, SolidAnglesOfEverySchemeCoverTheHemisphere) {
    for (int scheme : {0, 1, 2, 3}) {
        double sum = 0.0;
        for (int p = 1; p <= sky_patch_count(scheme); ++p) sum += sky_patch_solid_angle(p, scheme);
        EXPECT_NEAR(sum, 2 * kPi, 1e-9) << "scheme " << scheme;
        EXPECT_EQ(sky_patch_solid_angle(0, scheme), 2 * kPi);
    }
    EXPECT_EQ(sky_patch_count(0), 1);
    EXPECT_EQ(sky_patch_count(1), 2);
    EXPECT_EQ(sky_patch_count(2), 145);
    EXPECT_EQ(sky_patch_count(3), 145);
}

// An unknown scheme number is not an error. It gets the table of scheme 0: one band from zenith to
// horizon, 90 degrees high and centred at 45.
TEST(SkyPatches, OtherSchemeNumbersGiveTheWholeSkyTable) {
    for (int scheme : {-1, 0, 4, 7}) {
        const std::vector<sky_band>& t = sky_band_table(scheme);
        ASSERT_EQ(t.size(), 1u) << scheme;
        EXPECT_NEAR(t[0].centre_zenith, 45 * kDeg, 1e-12);
        EXPECT_NEAR(t[0].height, 90 * kDeg, 1e-12);
    }
}

// Theta runs from the zenith, so patch 0, the ground, spans 90 to 180. Patch 67 of scheme 3
// crosses azimuth 0 and is reported as 352.5 to 7.5, with the minimum above the maximum.
TEST(SkyPatches, Bounds) {
    const struct {
        int scheme, patch;
        double zmin, zmax, amin, amax;  // degrees
    } cases[] = {
        {0, 0, 90, 180, 0, 360},     {0, 1, 0, 90, 0, 360},  {1, 1, 60, 90, 0, 360},
        {1, 2, 0, 60, 0, 360},       {2, 145, 0, 6, 0, 360}, {3, 145, 0, 6, 0, 360},
        {3, 67, 54, 66, 352.5, 7.5}, {3, 1, 78, 90, 84, 96}, {2, 1, 78, 90, 0, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " patch " << c.patch);
        const sky_patch_range r = sky_patch_bounds(c.patch, c.scheme);
        EXPECT_NEAR(r.theta_min, c.zmin * kDeg, 1e-6);
        EXPECT_NEAR(r.theta_max, c.zmax * kDeg, 1e-6);
        EXPECT_NEAR(r.phi_min, c.amin * kDeg, 1e-6);
        EXPECT_NEAR(r.phi_max, c.amax * kDeg, 1e-6);
    }
    // Scheme 1 splits the sky at zenith angle 60, which makes two equal halves: 2 pi (cos 60 - cos
    // 90) = pi for the ring and 2 pi (1 - cos 60) = pi for the cap.
    EXPECT_NEAR(sky_patch_solid_angle(1, 1), kPi, 1e-12);
    EXPECT_NEAR(sky_patch_solid_angle(2, 1), kPi, 1e-12);
}

// Scheme 2 ends at 145, so 146 falls back to patch 1. Location, bounds and solid angle have to
// agree on that, or one number would describe two different patches.
TEST(SkyPatches, NumberBeyondTheLastPatchIsPatchOne) {
    const sky_patch_location loc = sky_patch_locate(146, 2);
    EXPECT_EQ(loc.band, 0);
    EXPECT_EQ(loc.index, 0);
    const sky_patch_range a = sky_patch_bounds(146, 2), b = sky_patch_bounds(1, 2);
    EXPECT_EQ(a.theta_min, b.theta_min);
    EXPECT_EQ(a.theta_max, b.theta_max);
    EXPECT_EQ(a.phi_min, b.phi_min);
    EXPECT_EQ(a.phi_max, b.phi_max);
    EXPECT_EQ(sky_patch_solid_angle(146, 2), sky_patch_solid_angle(1, 2));
}

TEST(SkyPatches, PatchAcrossAzimuthZeroContainsBothSides) {
    const sky_patch_range r = sky_patch_bounds(67, 3);
    // A minimum above the maximum is how a range marks the wrap. The containment test must then
    // accept azimuths above the minimum or below the maximum.
    EXPECT_GT(r.phi_min, r.phi_max);
    EXPECT_TRUE(sky_patch_contains(r, direction_deg(60, 359)));
    EXPECT_TRUE(sky_patch_contains(r, direction_deg(60, 1)));
    // 8 and 352 degrees lie half a degree outside the limits of 7.5 and 352.5. In the last check
    // the azimuth fits, but zenith angle 50 is outside 54 .. 66.
    EXPECT_FALSE(sky_patch_contains(r, direction_deg(60, 8)));
    EXPECT_FALSE(sky_patch_contains(r, direction_deg(60, 352)));
    EXPECT_FALSE(sky_patch_contains(r, direction_deg(50, 0)));
}

TEST(SkyPatches, EveryUpwardDirectionLiesInExactlyOnePatch) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int scheme : {0, 1, 2, 3}) {
        const int n = sky_patch_count(scheme);
        std::vector<sky_patch_range> bounds;
        for (int p = 1; p <= n; ++p) bounds.push_back(sky_patch_bounds(p, scheme));
        for (int k = 0; k < 2000; ++k) {
            // Drawing the height z evenly, and not the zenith angle, spreads the directions evenly
            // over the hemisphere's area. The fixed seed repeats the same directions in every run.
            const double z = u(rng), phi = 2 * kPi * u(rng), r = std::sqrt(1 - z * z);
            const vornVector d{r * std::cos(phi), r * std::sin(phi), z};
            int hits = 0;
            for (const sky_patch_range& b : bounds) hits += sky_patch_contains(b, d) ? 1 : 0;
            // 0 hits would be a gap between patches and 2 an overlap.
            ASSERT_EQ(hits, 1) << "scheme " << scheme << " direction " << d.x << " " << d.y << " " << d.z;
        }
        // The ground patch holds the lower hemisphere.
        EXPECT_TRUE(sky_patch_contains(sky_patch_bounds(0, scheme), {0.3, 0.2, -0.5}));
        // These two vectors have a length of about 0.62, so the containment test must not rely on
        // unit input.
        EXPECT_FALSE(sky_patch_contains(sky_patch_bounds(0, scheme), {0.3, 0.2, 0.5}));
    }
}

}  // namespace
