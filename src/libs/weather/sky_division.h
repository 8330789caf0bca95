#pragma once
// Division of the sky hemisphere into patches for daylight-coefficient work.
// Patch 0 is the ground (lower hemisphere); patches 1 … N cover the sky band by band from the
// horizon up to the zenith cap. Directions are z up: zenith angle theta from +z, azimuth phi from
// +x towards +y, both in radians.
// Scheme 3 is the order of the daylight-coefficient files and of the annual sky matrix, so every
// program that numbers sky patches takes it from here.

#include <cstdint>
#include <vector>

#include "vorn/vector.h"

namespace sky_division {

// Any value other than 1, 2 or 3 selects the whole-sky scheme 0.
enum Scheme : std::int32_t {
    whole_sky = 0,
    two_bands = 1,
    patches_145 = 2,     // 145 patches numbered from +x towards +y
    patches_145_dc = 3,  // 145 patches numbered from +y towards +x, the daylight-coefficient order
};

// One horizontal band of a scheme (angles in radians).
struct band {
    double start_azimuth;  // azimuth at which the band's first patch begins
    double centre_zenith;  // zenith angle of the band's middle and of its patch centres
    double height;         // zenith-angle extent
    double patch_width;    // azimuth extent of one patch
    std::int32_t patch_count;
    double patch_solid_angle;  // (cos(centre - height/2) - cos(centre + height/2)) * patch_width
    bool ascending;            // patch centres follow each other in increasing azimuth
};

struct patch_location {
    int band = 0;
    int index = 0;
};

struct angles {
    double theta = 0.0;
    double phi = 0.0;
};

struct patch_range {
    float theta_min, theta_max, phi_min, phi_max;
};

// The band table of a scheme, from the horizon upwards.
const std::vector<band>& bands(int scheme);
// N, the number of the highest patch (the zenith cap); the ground adds patch 0.
int patch_count(int scheme);

double patch_solid_angle(int patch, int scheme);
// Band and index within the band; a patch outside 1 … N gives band 0, index 0.
patch_location locate_patch(int patch, int scheme);
const band& patch_band(int patch, int scheme);
// Patch 0 is the nadir, patch N the zenith.
angles patch_centre(int patch, int scheme);
// (theta_min, theta_max, phi_min, phi_max); a patch across phi = 0 has phi_min > phi_max.
patch_range patch_bounds(int patch, int scheme);
// Stratified samples over the patch, equal steps in cos(theta) and in phi, rows varying slowest.
// The zenith cap gets its centre first, the ground the nadir last.
std::vector<angles> patch_sample_angles(int patch, int rows, int columns, int scheme);
std::vector<vornVector> patch_sample_directions(int patch, int rows, int columns, int scheme);
// The direction at grid coordinates (row, column), 0 to rows and 0 to columns, of the patch's
// rows x columns grid of patch_sample_angles, whose sample (i, j) lies at (i + 0.5, j + 0.5):
// the samples' cell corners, say.
vornVector patch_grid_direction(int patch, double row, double column, int rows, int columns, int scheme);
vornVector direction(double theta, double phi);

}  // namespace sky_division
