/*
 * Builds the fixed table that divides the directions into a ground patch, rings of equal height
 * and a zenith cap. make_patches fills it in index order, ground first and cap last, and
 * sky_patches hands out the one shared copy. first_patch_of_band follows the same numbering, so
 * the two must change together.
 */
#include "sky_patches.h"

#include <cmath>
#include <numbers>

namespace gendaymtx {

namespace {

constexpr double deg = std::numbers::pi / 180.0;

vornVector compass_direction(double azimuth_degrees, double altitude_degrees) {
    const double az = azimuth_degrees * deg;
    const double alt = altitude_degrees * deg;
    // Azimuth runs clockwise from north: 0 gives +y, 90 gives +x.
    return {std::sin(az) * std::cos(alt), std::cos(az) * std::cos(alt), std::sin(alt)};
}

std::array<SkyPatch, patch_count> make_patches() {
    std::array<SkyPatch, patch_count> patches{};
    constexpr double pi = std::numbers::pi;

    patches[0].direction = {0.0, 0.0, -1.0};
    patches[0].solid_angle = 2.0 * pi;
    patches[0].projected_solid_angle = pi;
    patches[0].band = -1;

    int p = 1;
    for (int band = 0; band < band_count; ++band) {
        const double low = band * band_height_degrees * deg;
        const double high = (band + 1) * band_height_degrees * deg;
        const int n = band_patches[band];
        const double width = 360.0 / n;
        for (int k = 0; k < n; ++k, ++p) {
            SkyPatch& patch = patches[p];
            patch.direction = compass_direction(k * width, (band + 0.5) * band_height_degrees);
            patch.solid_angle = 2.0 * pi * (std::sin(high) - std::sin(low)) / n;
            // This weighs the solid angle by the sine of altitude, for light on a horizontal
            // surface; over the whole hemisphere these values sum to pi.
            patch.projected_solid_angle =
                pi * (std::sin(high) * std::sin(high) - std::sin(low) * std::sin(low)) / n;
            patch.band = band;
            patch.index = k;
        }
    }

    const double cap = (90.0 - band_count * band_height_degrees) * deg;
    // p has run through all the rings and now points at the last entry, which holds only if
    // patch_count equals the ring total plus 2.
    SkyPatch& zenith = patches[p];
    zenith.direction = {0.0, 0.0, 1.0};
    zenith.solid_angle = 2.0 * pi * (1.0 - std::cos(cap));
    zenith.projected_solid_angle = pi * std::sin(cap) * std::sin(cap);
    zenith.band = band_count;
    return patches;
}

}  // namespace

const std::array<SkyPatch, patch_count>& sky_patches() {
    // Built on the first call; the language makes this initialisation thread-safe, and the
    // reference stays valid until the program ends.
    static const std::array<SkyPatch, patch_count> patches = make_patches();
    return patches;
}

int first_patch_of_band(int band) {
    int p = 1;
    // Band 0 gives 1, after the ground; band_count or more gives the zenith patch.
    for (int b = 0; b < band && b < band_count; ++b) p += band_patches[b];
    return p;
}

}  // namespace gendaymtx
