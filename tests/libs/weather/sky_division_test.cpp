#include "weather/sky_division.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace sky_division;

constexpr double pi = 3.141592653589793;
constexpr double deg = pi / 180.0;
constexpr double two_pi_f = 6.283185005187988;

TEST(SkyDivision, PatchCountsAndSolidAnglesCoverTheSky) {
    struct Case {
        int scheme;
        int patches;
    } cases[] = {{0, 1}, {1, 2}, {2, 145}, {3, 145}, {7, 1}, {-1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(patch_count(c.scheme), c.patches) << c.scheme;
        double sum = 0.0;
        for (int p = 1; p <= c.patches; ++p) sum += patch_solid_angle(p, c.scheme);
        EXPECT_NEAR(sum, 2 * pi, 1e-6) << c.scheme;
        EXPECT_DOUBLE_EQ(patch_solid_angle(0, c.scheme), 2 * pi);
    }
    EXPECT_NEAR(patch_solid_angle(145, 3), (1 - std::cos(6 * deg)) * 2 * pi, 1e-12);
    EXPECT_NEAR(patch_solid_angle(145, 3), 0.0344199465, 1e-10);
    EXPECT_NEAR(patch_solid_angle(1, 1), pi, 1e-12);
    EXPECT_NEAR(patch_solid_angle(2, 1), pi, 1e-12);
    // The per-band solid angles of the 145-patch table.
    const double omega[8] = {0.0435449227, 0.0416418006, 0.0473984151, 0.0406730411,
                             0.0428934136, 0.0445221864, 0.0455168385, 0.0344199465};
    for (int s : {2, 3}) {
        ASSERT_EQ(bands(s).size(), 8u);
        for (int b = 0; b < 8; ++b)
            EXPECT_NEAR(bands(s)[b].patch_solid_angle, omega[b], 1e-10) << s << " " << b;
    }
}

TEST(SkyDivision, LocatePatch) {
    struct Case {
        int patch, scheme, band, index;
    } cases[] = {{31, 2, 1, 0},  {30, 2, 0, 29}, {145, 3, 7, 0}, {146, 2, 0, 0},
                 {139, 3, 6, 0}, {2, 1, 1, 0},   {1, 0, 0, 0},   {1, 7, 0, 0}};
    for (const Case& c : cases) {
        const patch_location l = locate_patch(c.patch, c.scheme);
        EXPECT_EQ(l.band, c.band) << c.patch << "/" << c.scheme;
        EXPECT_EQ(l.index, c.index) << c.patch << "/" << c.scheme;
    }
    EXPECT_EQ(patch_band(31, 2).patch_count, 30);
    EXPECT_DOUBLE_EQ(patch_band(145, 3).height, 6 * deg);
}

TEST(SkyDivision, PatchCentres) {
    struct Case {
        int patch, scheme;
        double theta, phi;  // radians
    } cases[] = {
        {1, 2, 84 * deg, 6 * deg},
        {1, 3, 84 * deg, 90 * deg},
        {2, 3, 84 * deg, 78 * deg},
        // Wrapped by the single-precision 2π, so short of 354° by its difference to 2π.
        {9, 3, 84 * deg, -6 * deg + two_pi_f},
        {1, 1, 75 * deg, pi},
        {2, 1, 0, 0},
        {1, 0, 0, 0},
        {145, 2, 0, 0},
        {0, 3, pi, 0},
    };
    for (const Case& c : cases) {
        const angles a = patch_centre(c.patch, c.scheme);
        EXPECT_NEAR(a.theta, c.theta, 1e-12) << c.patch << "/" << c.scheme;
        EXPECT_NEAR(a.phi, c.phi, 1e-12) << c.patch << "/" << c.scheme;
    }
    // Every centre of scheme 3 lies inside its own bounds.
    for (int p = 1; p < 145; ++p) {
        const angles a = patch_centre(p, 3);
        const patch_range r = patch_bounds(p, 3);
        EXPECT_GT(a.theta, r.theta_min);
        EXPECT_LT(a.theta, r.theta_max);
        if (r.phi_min <= r.phi_max) {
            EXPECT_GT(a.phi, r.phi_min) << p;
            EXPECT_LT(a.phi, r.phi_max) << p;
        } else {
            EXPECT_TRUE(a.phi > r.phi_min || a.phi < r.phi_max) << p;
        }
    }
}

TEST(SkyDivision, PatchBounds) {
    struct Case {
        int patch, scheme;
        double theta_min, theta_max, phi_min, phi_max;  // degrees
    } cases[] = {
        {1, 2, 78, 90, 0, 12}, {30, 2, 78, 90, 348, 360}, {1, 3, 78, 90, 84, 96},  {145, 3, 0, 6, 0, 360},
        {1, 0, 0, 90, 0, 360}, {1, 1, 60, 90, 0, 360},    {0, 2, 90, 180, 0, 360},
    };
    for (const Case& c : cases) {
        const patch_range r = patch_bounds(c.patch, c.scheme);
        EXPECT_NEAR(r.theta_min, c.theta_min * deg, 1e-6) << c.patch << "/" << c.scheme;
        EXPECT_NEAR(r.theta_max, c.theta_max * deg, 1e-6) << c.patch << "/" << c.scheme;
        EXPECT_NEAR(r.phi_min, c.phi_min * deg, 1e-6) << c.patch << "/" << c.scheme;
        EXPECT_NEAR(r.phi_max, c.phi_max * deg, 1e-6) << c.patch << "/" << c.scheme;
    }
    // Patch 67 of scheme 3 (band 2, centred on +x) straddles +x: its azimuth range wraps.
    const patch_range wrap = patch_bounds(67, 3);
    EXPECT_GT(wrap.phi_min, wrap.phi_max);
    EXPECT_NEAR(wrap.phi_min, 352.5 * deg, 1e-5);
    EXPECT_NEAR(wrap.phi_max, 7.5 * deg, 1e-5);
}

TEST(SkyDivision, SampleAngles) {
    const std::vector<angles> cap = patch_sample_angles(145, 2, 3, 3);
    ASSERT_EQ(cap.size(), 7u);
    EXPECT_EQ(cap[0].theta, 0.0);
    EXPECT_EQ(cap[0].phi, 0.0);
    for (std::size_t i = 1; i < cap.size(); ++i) EXPECT_LT(cap[i].theta, 6 * deg);

    for (int s = 0; s < 4; ++s) {
        const std::vector<angles> ground = patch_sample_angles(0, 1, 1, s);
        ASSERT_EQ(ground.size(), 2u);
        EXPECT_EQ(ground[1].theta, pi);
        EXPECT_EQ(ground[1].phi, 0.0);
        EXPECT_GT(ground[0].theta, pi / 2);
    }

    // Equal steps in cos(theta) and phi: rows vary slowest, cells sit at their centres.
    const std::vector<angles> s = patch_sample_angles(1, 2, 2, 2);
    ASSERT_EQ(s.size(), 4u);
    const double c0 = std::cos(static_cast<float>(78 * deg)), c1 = std::cos(static_cast<float>(90 * deg));
    EXPECT_NEAR(std::cos(s[0].theta), c0 - 0.25 * (c0 - c1), 1e-9);
    EXPECT_NEAR(std::cos(s[2].theta), c0 - 0.75 * (c0 - c1), 1e-9);
    EXPECT_EQ(s[0].theta, s[1].theta);
    EXPECT_NEAR(s[0].phi, 3 * deg, 1e-6);
    EXPECT_NEAR(s[1].phi, 9 * deg, 1e-6);

    // A wrapping patch keeps its samples within [0, 2π) on both sides of +x.
    const std::vector<angles> w = patch_sample_angles(67, 1, 4, 3);
    ASSERT_EQ(w.size(), 4u);
    const double expected[4] = {354.375, 358.125, 1.875, 5.625};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(w[j].phi, expected[j] * deg, 1e-5) << j;
    for (const angles& a : w) {
        EXPECT_GE(a.phi, 0.0);
        EXPECT_LT(a.phi, 2 * pi);
    }
}

TEST(SkyDivision, Directions) {
    const vornVector up = direction(0, 0);
    EXPECT_NEAR(up.x, 0, 1e-15);
    EXPECT_NEAR(up.y, 0, 1e-15);
    EXPECT_NEAR(up.z, 1, 1e-15);
    const vornVector y = direction(pi / 2, pi / 2);
    EXPECT_NEAR(y.x, 0, 1e-15);
    EXPECT_NEAR(y.y, 1, 1e-15);
    EXPECT_NEAR(y.z, 0, 1e-15);

    const std::vector<vornVector> d = patch_sample_directions(145, 2, 3, 3);
    const std::vector<angles> a = patch_sample_angles(145, 2, 3, 3);
    ASSERT_EQ(d.size(), a.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_NEAR(d[i].length(), 1.0, 1e-12);
        EXPECT_NEAR(std::acos(d[i].z), a[i].theta, 1e-7);
    }
    // Every patch's directions (the ground's, the zenith cap's and the grids') are exactly those
    // of its angles, however the sines and cosines are shared.
    for (int scheme : {2, 3})
        for (int p = 0; p <= patch_count(scheme); ++p) {
            const std::vector<vornVector> all = patch_sample_directions(p, 30, 30, scheme);
            const std::vector<angles> at = patch_sample_angles(p, 30, 30, scheme);
            ASSERT_EQ(all.size(), at.size());
            for (std::size_t i = 0; i < all.size(); ++i) {
                const vornVector e = direction(at[i].theta, at[i].phi);
                ASSERT_TRUE(all[i].x == e.x && all[i].y == e.y && all[i].z == e.z)
                    << "scheme " << scheme << ", patch " << p << ", sample " << i;
            }
        }
    // The first patch of scheme 3 faces +y.
    const angles c = patch_centre(1, 3);
    EXPECT_NEAR(direction(c.theta, c.phi).y, std::sin(84 * deg), 1e-12);
}

}  // namespace
