/*
 * Passes patch queries on to sky_division and adds two calculations of its own: a patch's centre,
 * and whether a direction lies within given bounds.
 */
#include "sky_patches.h"

#include <algorithm>
#include <cmath>

namespace vorn::dovuvuda {
namespace {
// 2 pi in single precision: patch azimuths wrap at this value, as the program's sky division does.
constexpr double kTwoPiFloat = 6.283185005187988;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

const std::vector<sky_band>& sky_band_table(int scheme) {
    return sky_division::bands(scheme);
}

int sky_patch_count(int scheme) {
    return sky_division::patch_count(scheme);
}

sky_patch_location sky_patch_locate(int patch, int scheme) {
    return sky_division::locate_patch(patch, scheme);
}

sky_patch_angles sky_patch_centre(int band, int index, int scheme) {
    const std::vector<sky_band>& table = sky_band_table(scheme);
    const sky_band& b = table[static_cast<size_t>(std::clamp(band, 0, static_cast<int>(table.size()) - 1))];
    // The index steps along the band's direction, but the half width is always added. With width
    // 0.5 and start 0, index 3 gives 1.75 when ascending; descending it gives -1.25, which wraps
    // to about 5.03.
    const double dir = b.ascending ? 1.0 : -1.0;
    double azimuth = std::fmod(
        std::clamp(index, 0, b.patch_count - 1) * b.patch_width * dir + b.patch_width / 2 + b.start_azimuth,
        kTwoPiFloat);
    // fmod keeps the sign of its first argument, so descending bands can arrive here below zero.
    if (azimuth < 0.0) azimuth += kTwoPiFloat;
    return {b.centre_zenith, azimuth};
}

sky_patch_range sky_patch_bounds(int patch, int scheme) {
    return sky_division::patch_bounds(patch, scheme);
}

double sky_patch_solid_angle(int patch, int scheme) {
    return sky_division::patch_solid_angle(patch, scheme);
}

bool sky_patch_contains(const sky_patch_range& bounds, const vornVector& d) {
    // Expects a unit vector; the clamp keeps a z rounded slightly past 1 from turning acos into
    // NaN.
    const double theta = std::acos(std::clamp(d.z, -1.0, 1.0));
    double phi = std::atan2(d.y, d.x);
    if (phi < 0.0) phi += kTwoPi;
    if (theta < bounds.theta_min || theta > bounds.theta_max) return false;
    if (bounds.phi_min <= bounds.phi_max) return phi >= bounds.phi_min && phi <= bounds.phi_max;
    // Reached by patches across azimuth 0: with bounds 6.2 and 0.1, both 6.25 and 0.05 are inside
    // while 3.0 is not.
    return phi >= bounds.phi_min || phi <= bounds.phi_max;
}

}  // namespace vorn::dovuvuda
