#include "sky_patches.h"

#include <cmath>
#include <numbers>

#include "weather/sky_division.h"

namespace gendaymtx {

namespace {

// Directions and solid angles come from the program's own sky division, so the matrix rows are
// numbered exactly as the daylight-coefficient files that they are multiplied with.
std::array<SkyPatch, patch_count> make_patches() {
    std::array<SkyPatch, patch_count> patches{};
    constexpr double pi = std::numbers::pi;
    constexpr int scheme = sky_division::patches_145_dc;
    static_assert(patch_count == 146);

    patches[0].direction = {0.0, 0.0, -1.0};
    patches[0].solid_angle = 2.0 * pi;
    patches[0].projected_solid_angle = pi;
    patches[0].band = -1;

    const auto& bands = sky_division::bands(scheme);
    for (int p = 1; p < patch_count; ++p) {
        SkyPatch& patch = patches[p];
        const sky_division::angles centre = sky_division::patch_centre(p, scheme);
        patch.direction = sky_division::direction(centre.theta, centre.phi);
        patch.solid_angle = sky_division::patch_solid_angle(p, scheme);
        if (p == patch_count - 1) {
            // zenith cap: from the top band's upper edge to the zenith
            const double edge = pi / 2.0 - band_count * band_height_degrees * pi / 180.0;
            patch.projected_solid_angle = pi * std::sin(edge) * std::sin(edge);
            patch.band = band_count;
            continue;
        }
        const sky_division::patch_location loc = sky_division::locate_patch(p, scheme);
        const sky_division::band& b = bands[loc.band];
        const double high = std::cos(b.centre_zenith - b.height / 2.0);  // sine of the upper altitude
        const double low = std::cos(b.centre_zenith + b.height / 2.0);
        patch.projected_solid_angle = pi * (high * high - low * low) / b.patch_count;
        patch.band = loc.band;
        patch.index = loc.index;
    }
    return patches;
}

}  // namespace

const std::array<SkyPatch, patch_count>& sky_patches() {
    static const std::array<SkyPatch, patch_count> patches = make_patches();
    return patches;
}

int first_patch_of_band(int band) {
    int p = 1;
    for (int b = 0; b < band && b < band_count; ++b) p += band_patches[b];
    return p;
}

}  // namespace gendaymtx
