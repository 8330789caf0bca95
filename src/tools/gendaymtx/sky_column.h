#pragma once
// One time step of the sky matrix: ground and sky-patch radiances from a weather record.

#include <array>

#include "sky_patches.h"
#include "wea_reader.h"

namespace gendaymtx {

// Printed values are radiances: visible (luminance / 179) with visible output, else solar.
constexpr double white_efficacy = 179.0;
// Dew point assumed for the efficacy models, which need the precipitable water.
constexpr double assumed_dew_point = 11.0;
// Irradiances below this count as 0; a record with neither is night: every value is 0.
constexpr double dark_diffuse = 1e-4;

struct SkyOptions {
    std::array<double, 3> sky_colour = {1.0, 1.0, 1.0};
    std::array<double, 3> ground_colour = {0.2, 0.2, 0.2};
    bool include_sky = true;  // the sky patches' own luminance and the ground
    bool include_sun = true;  // the sun spread over the patches around it
    double rotation = 0.0;    // degrees; the sky turns counter-clockwise seen from above
    bool visible = true;      // visible radiance, else solar radiance
};

struct Site {
    double latitude = 0.0;   // degrees north
    double longitude = 0.0;  // degrees west
    double time_zone = 0.0;  // standard meridian, degrees west
};

// What a time step was computed from; for diagnostics and tests.
struct SkyState {
    bool dark = true;
    double sun_altitude = 0.0;  // degrees
    double sun_azimuth = 0.0;   // degrees from north, clockwise, after the rotation
    int clearness_bin = 0;      // 0..7
    double clearness = 0.0;
    double brightness = 0.0;
    double diffuse_illuminance = 0.0;  // lux (179 x W/m2 for solar output)
    double direct_illuminance = 0.0;   // normal to the beam, 0 with the sun below the horizon
};

using SkyColumn = std::array<float, 3 * patch_count>;

// Fills the column (patch-major, three channels per patch) for one record. Unusable records and
// records whose sun is below the horizon give an all-zero column.
SkyState compute_sky_column(const Site& site, const WeaRecord& record, const SkyOptions& options,
                            SkyColumn& column);

}  // namespace gendaymtx
