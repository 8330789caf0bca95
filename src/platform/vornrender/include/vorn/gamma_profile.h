#pragma once
// The ICC profile that says how an integer image file's values were written: the sRGB primaries
// and white point with the plain power law x^gamma from file values to linear light (never the
// sRGB curve), grey for fewer than three channels. The output drivers and the core's image
// saving embed it.

#include <cstdint>
#include <vector>

#include "vorn/types.h"

namespace vorn::out {

// The profile as Little CMS serialises it; empty when it cannot be made.
VORN_API std::vector<uint8_t> gammaProfile(float gamma, int channels);

}  // namespace vorn::out
