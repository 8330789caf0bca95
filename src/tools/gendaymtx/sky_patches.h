#pragma once
// The 146 patches of the matrix rows: the ground, then 144 patches in seven 12-degree altitude
// bands from the horizon up (30, 30, 24, 24, 18, 12 and 6 patches, each band starting at north
// and running clockwise towards east), then the zenith cap above 84 degrees.

#include <vorn/vector.h>

#include <array>

namespace gendaymtx {

constexpr int patch_count = 146;
constexpr int band_count = 7;
constexpr int band_patches[band_count] = {30, 30, 24, 24, 18, 12, 6};
constexpr double band_height_degrees = 12.0;

struct SkyPatch {
    vornVector direction;                // centre, unit length; x east, y north, z up
    double solid_angle = 0.0;            // sr
    double projected_solid_angle = 0.0;  // integral of cos(zenith) over the patch
    int band = -1;                       // -1 ground, 0..6 the bands, 7 the zenith cap
    int index = 0;                       // within the band
};

const std::array<SkyPatch, patch_count>& sky_patches();

// First patch number of a band (0..6; 7 gives the zenith cap).
int first_patch_of_band(int band);

}  // namespace gendaymtx
