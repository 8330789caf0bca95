#pragma once
// Direction sets over the sky: the centres of a sky division's patches, which stand for sun
// positions in daylight-coefficient work, and rings spread evenly over the upper hemisphere.

#include <vector>

#include "vorn/vector.h"

namespace sky_division {

// The unit centre directions of patches 1 to N - 1 of the scheme (N = 3 for scheme 1, 146 for
// schemes 2 and 3, 2 for any other value, the whole sky); the ground patch 0 is left out.
std::vector<vornVector> patch_centres(int scheme);

}  // namespace sky_division

// The zenith, then n rings from the zenith down to the horizon with directions spaced so that
// neighbours on a ring lie about as far apart as neighbouring rings.
std::vector<vornVector> hemisphere_ring_directions(int n);
