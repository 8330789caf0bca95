// Levels of the discretised uniform sky.

#include "uniform_sky_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorn::dovuvuda;

constexpr double kPi = 3.141592653589793;

TEST(UniformSkyModel, Levels) {
    // Except for the whole sky's 1 / 2.4, the expected scale is the mean cosine over the patch,
    // and the illuminance is luminance times solid angle times that mean. Scheme 1 patch 2 reaches
    // zenith 60 degrees: solid angle pi, mean (1 + 0.5) / 2 = 0.75, so 37500.
    const struct {
        int scheme, patch;
        double luminance, illuminance, scale;
    } cases[] = {
        {3, -1, 50000 / kPi, 50000, 1 / 2.4},
        {0, 1, 50000 / kPi, 50000, 0.5},
        {3, 0, 50000 / kPi, 50000, 0.5},
        {3, 145, 50000 / kPi,
         50000 / kPi * 2 * kPi * (1 - std::cos(6 * kPi / 180)) * (1 + std::cos(6 * kPi / 180)) / 2,
         (1 + std::cos(6 * kPi / 180)) / 2},
        {1, 2, 50000 / kPi, 50000 / kPi * kPi * (1 + 0.5) / 2, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " patch " << c.patch);
        const UniformSkyLevels s = uniform_sky_levels(c.scheme, c.patch, false, 0, 0);
        EXPECT_NEAR(s.luminance, c.luminance, 1e-3);
        EXPECT_NEAR(s.illuminance, c.illuminance, 1e-2);
        EXPECT_NEAR(s.radiance_scale, c.scale, 1e-6);
    }
    // A literal beside the table's formula: cos 6 degrees is 0.994522, and (1 + 0.994522) / 2 =
    // 0.997261.
    EXPECT_NEAR(uniform_sky_levels(3, 145, false, 0, 0).radiance_scale, 0.997261, 1e-6);
}

TEST(UniformSkyModel, PatchesAddUpToTheWholeSky) {
    for (int scheme : {0, 1, 2, 3}) {
        double sum = 0.0;
        // Counting starts at 1 because patch 0 is the ground. A gap or an overlap between patches
        // would move the sum away from luminance times pi.
        for (int p = 1; p <= sky_patch_count(scheme); ++p)
            sum += uniform_sky_levels(scheme, p, false, 0, 0).illuminance;
        EXPECT_NEAR(sum, 50000.0, 0.1) << "scheme " << scheme;
    }
}

TEST(UniformSkyModel, CustomGroundPatch) {
    // With the flag set, luminance is the custom illuminance over pi, and a zero last argument
    // gives scale 0 instead of a division by zero.
    UniformSkyLevels s = uniform_sky_levels(3, 0, true, 1000.0f, 0.0f);
    EXPECT_NEAR(s.luminance, 1000 / kPi, 1e-3);
    EXPECT_EQ(s.illuminance, 1000.0f);
    EXPECT_EQ(s.radiance_scale, 0.0f);
    s = uniform_sky_levels(3, 0, true, 1000.0f, 4000.0f);
    // A nonzero last argument divides the custom illuminance: 1000 / 4000 = 0.25.
    EXPECT_FLOAT_EQ(s.radiance_scale, 0.25f);
    // The flag only matters for the ground patch.
    s = uniform_sky_levels(3, 5, true, 1000.0f, 4000.0f);
    EXPECT_NEAR(s.luminance, 50000 / kPi, 1e-3);
}

TEST(UniformSkyModel, SchemeNumbers) {
    EXPECT_EQ(uniform_sky_levels(7, 1, false, 0, 0).scheme, 2);
    EXPECT_EQ(uniform_sky_levels(4, 1, false, 0, 0).scheme, 2);
    // Scheme 7 patch 1 is scheme 2's patch 1 (azimuth 0 .. 12 degrees).
    EXPECT_NEAR(uniform_sky_levels(7, 1, false, 0, 0).bounds.phi_max, 12 * kPi / 180, 1e-6);
    // Negative schemes use the whole-sky table: patch 1 is the upper hemisphere.
    const UniformSkyLevels s = uniform_sky_levels(-1, 1, false, 0, 0);
    // Theta is measured from the zenith, so the upper hemisphere ends at pi / 2 and the ground
    // begins there.
    EXPECT_NEAR(s.bounds.theta_max, kPi / 2, 1e-6);
    EXPECT_NEAR(s.illuminance, 50000, 1e-2);
    // The whole sky uses the ground patch's bounds.
    EXPECT_NEAR(uniform_sky_levels(3, -1, false, 0, 0).bounds.theta_min, kPi / 2, 1e-6);
}

}  // namespace
