#pragma once
// The small transforms the animations compose, in the column order of vorn/transform.h.

#include "vorn/matrix.h"
#include "vorn/transform.h"
#include "vorn/vector.h"

namespace vornanim {

inline vornMatrix translation(const vornVector& v) {
    vornMatrix t;
    t.e[12] = v.x;
    t.e[13] = v.y;
    t.e[14] = v.z;
    return t;
}

// A turn about the y axis.
inline vornMatrix turn_y(double degrees) {
    vornMatrix r;
    r.rotate_deg(0.0, degrees, 0.0);
    return r;
}

// A turn about an axis through the origin (the identity for a zero axis).
inline vornMatrix turn_axis(const vornVector& axis, double degrees) {
    vornMatrix r;
    r.rotate_axis_deg(degrees, axis);
    return r;
}

// T(p) * M * T(-p): M about the point p.
inline vornMatrix about(const vornVector& p, const vornMatrix& m) {
    return column_product(translation(p), m, translation(-p));
}

}  // namespace vornanim
