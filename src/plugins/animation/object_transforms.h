#pragma once
// The transforms of the object animations at an eased progress u, for an item whose transform is
// P: a translation, a rotation about a pivot, a turntable spin and a clip of sampled transforms.

#include <cstdint>

#include "vorn/matrix.h"
#include "vorn/vector.h"

namespace vornanim {

vornMatrix translation_transform(double u, const vornVector& translation);

// The Euler rotation of "axis" (0 x, 1 y, 2 z; other values none) by u * degrees.
vornMatrix axis_rotation(int axis, double u, double degrees);

// R about the world point x for an item with transform p. In world space R turns about the
// world axes; otherwise about the item's own, or with the helper axis about those of the pivot
// frame w.
vornMatrix rotation_about_pivot(const vornMatrix& p, const vornVector& x, const vornMatrix& r,
                                bool world_space, bool helper_axis, const vornMatrix& w);

// A spin by -u * degrees about the item's vertical axis through the world point x.
vornMatrix turntable_transform(double u, double degrees, const vornMatrix& p, const vornVector& x);

// Milliseconds into a clip of `duration` seconds at progress u (counted back when reversed).
int64_t clip_elapsed_ms(double u, double duration, bool reverse);

// The clip's transform at e milliseconds, from the first min(matrix_count, timestamp_count)
// samples: a blend of the two samples around e, or the nearer of them without interpolation.
// False, with `out` untouched, for an empty clip.
bool clip_transform(const vornMatrix* matrices, uint32_t matrix_count, const int32_t* timestamps,
                    uint32_t timestamp_count, int64_t e, bool interpolate, vornMatrix& out);

}  // namespace vornanim
