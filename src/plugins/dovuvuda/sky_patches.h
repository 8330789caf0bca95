#pragma once
// Sky patches as the sky shaders see them. The band tables are the program's own sky division
// (weather/sky_division.h), so the plug-in and the daylight-coefficient files number the
// patches identically; this file adds what only the shaders need: centres by band and index and
// the test whether a direction lies inside a patch.

#include <vector>

#include "vorn/vector.h"
#include "weather/sky_division.h"

namespace vorn::dovuvuda {

// One band of patches. Fields: start_azimuth (azimuth offset of the band's first patch),
// centre_zenith, height, patch_width (azimuth step), patch_count, patch_solid_angle, and
// ascending (counter-clockwise numbering). Angles in radians.
using sky_band = sky_division::band;
using sky_patch_location = sky_division::patch_location;
// (zenith minimum, zenith maximum, azimuth minimum, azimuth maximum) in radians; a patch across
// azimuth 0 has its minimum above its maximum.
using sky_patch_range = sky_division::patch_range;

struct sky_patch_angles {
    double zenith = 0.0;
    double azimuth = 0.0;
};

// Bands of scheme 1, 2 or 3 from the horizon up; any other value gives scheme 0 (one band).
const std::vector<sky_band>& sky_band_table(int scheme);
// Number of sky patches of the scheme (patch 0, the ground, not counted).
int sky_patch_count(int scheme);
// Band and index of sky patch n >= 1; a number outside the scheme gives (0, 0), i.e. patch 1.
sky_patch_location sky_patch_locate(int patch, int scheme);
// Centre of a patch given by band and index (band and index are held inside the table).
sky_patch_angles sky_patch_centre(int band, int index, int scheme);
sky_patch_range sky_patch_bounds(int patch, int scheme);
// 2 pi for the ground (patch 0), otherwise the band's patch solid angle.
double sky_patch_solid_angle(int patch, int scheme);
bool sky_patch_contains(const sky_patch_range& bounds, const vornVector& direction);

}  // namespace vorn::dovuvuda
