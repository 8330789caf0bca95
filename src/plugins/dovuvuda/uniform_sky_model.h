#pragma once
// Levels of the discretised uniform sky: a sky of luminance 50000 / pi that is bright inside one
// patch of a sky division (or everywhere), and the illuminance that patch gives a horizontal
// point.

#include "sky_patches.h"

namespace vorn::dovuvuda {

constexpr float kUniformSkyLuminance = 15915.495f;  // 50000 / pi

struct UniformSkyLevels {
    int scheme = 3;            // effective sky-division scheme
    sky_patch_range bounds{};  // of the bright patch (patch 0 for the whole sky)
    float luminance = 0.0f;    // L
    float illuminance = 0.0f;  // E of the bright part on a horizontal point
    float radiance_scale = 0.0f;
};

// patch -1 is the whole sky, 0 the ground, 1 .. N the sky patches of the scheme. Schemes 4 and
// above render as scheme 2. A custom ground illuminance replaces L for patch 0 when asked for.
UniformSkyLevels uniform_sky_levels(int scheme, int patch, bool use_custom_ground,
                                    float custom_ground_illuminance, float custom_ground_source_emittance);

}  // namespace vorn::dovuvuda
