/*
 * Finds where the segment between two points crosses a plane square to one axis; the three methods
 * differ only in the axis index they pass to the shared helper.
 */
#include "vorn/vector.h"

namespace {

bool intersect_at(const vornVector& a, const vornVector& b, float level, int axis, vornVector& out) {
    const double d = b[axis] - a[axis];
    if (d == 0.0) return false;  // the segment lies in the plane or parallel to it: no single point
    const double t = (static_cast<double>(level) - a[axis]) / d;
    // Crossings up to about 1e-6 of the length past either end still count, and the negated test
    // also rejects a NaN. Ends at 1 and 3 with level 2 give t = 0.5.
    if (!(t >= -1e-6 && t <= 1.000001)) return false;
    out.x = (b.x - a.x) * t + a.x;
    out.y = (b.y - a.y) * t + a.y;
    out.z = (b.z - a.z) * t + a.z;
    return true;
}

}  // namespace

bool vornVector::intersect_at_x(const vornVector& b, float level, vornVector& out) const {
    return intersect_at(*this, b, level, 0, out);
}
bool vornVector::intersect_at_y(const vornVector& b, float level, vornVector& out) const {
    return intersect_at(*this, b, level, 1, out);
}
bool vornVector::intersect_at_z(const vornVector& b, float level, vornVector& out) const {
    return intersect_at(*this, b, level, 2, out);
}
