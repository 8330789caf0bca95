#pragma once
// Plane axes and point-in-polygon test on a plain point array, in single precision.
// The roof uses them to find the face under a plan point; their rounding is part of that answer,
// so they stay separate from the double-precision polygon utilities.

#include <cstdint>

#include "vorn/vector.h"

namespace polygon_with_holes {

// Axes (first, second) of the plane most nearly perpendicular to the polygon's normal: (1, 2),
// (0, 2) or (0, 1). False when no three consecutive points span a plane (and for n <= 0).
bool plane_axes(const vornVector* points, std::int32_t n, int& first, int& second);

// Winding-angle test in the polygon's plane. A point on a vertex is not treated specially.
bool contains_point(const vornVector& p, const vornVector* points, std::int32_t n);

}  // namespace polygon_with_holes
