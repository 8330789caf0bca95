#pragma once
// Two-dimensional samples of a render thread, for components that draw their directions from
// the pixel's own pattern rather than from the random generator. A thread has a sampling mode and
// a current sample dimension; every draw takes the pair of the current dimension and moves on.
//
// Mode VORN_SAMPLING_HASH (dimensions below 512): a hash of the pixel plus the dimension's offset
// pair of table A. Mode VORN_SAMPLING_TABLE (dimensions below 256): the 8 x 8 and 16 x 16
// ordered-dither matrices at the pixel plus the offset pair of table B. Any other mode or a later
// dimension draws from the thread's random generator. A sum above 1 has 1 taken off.
//
// Tables A (512 pairs) and B (256 pairs) hold the additive recurrence of the plastic number
// (Roberts' R2 sequence), x_k = frac(0.5 + k / g), y_k = frac(0.5 + k / g^2) with
// g = 1.3247179572..., so both start at (0.5, 0.5) and later pairs fill [0, 1)^2 evenly.

#include <cstdint>

#include "vorn/types.h"

enum : int32_t { VORN_SAMPLING_HASH = 0, VORN_SAMPLING_TABLE = 1 };

// The mode and current dimension of the ray's thread (vornRay::reset_samples starts the
// dimension again at 0). Without thread data the getters answer 0 and the setters do nothing.
VORN_API int32_t vorn_sampling_mode(const vornRay& ray);
VORN_API void vorn_sampling_mode_set(vornRay& ray, int32_t mode);
VORN_API int32_t vorn_sample_dimension(const vornRay& ray);
VORN_API void vorn_sample_dimension_set(vornRay& ray, int32_t dimension);

// The pair of the thread's current dimension at the ray's pixel (pixel_x, pixel_y); the
// dimension then advances by one.
VORN_API void vorn_sample_2d(vornRay& ray, double& first, double& second);
// The same for an explicit mode, dimension and pixel (no thread state is read but the random
// generator's, which only modes and dimensions outside the tables use).
VORN_API void vorn_sample_2d_at(vornRay& ray, int32_t mode, int32_t dimension, int32_t x, int32_t y,
                                double& first, double& second);

// The tables: A and B as pairs (1024 and 512 floats), P8 (64 values m / 64, P8[x + 8 y] the
// element in row x and column y of the recursive Bayer matrix) and P16 (256 values m / 256,
// rounded to six decimals).
VORN_API const float* vorn_sample_table_a();
VORN_API const float* vorn_sample_table_b();
VORN_API const float* vorn_dither_p8();
VORN_API const float* vorn_dither_p16();
