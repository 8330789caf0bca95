/*
 * Turns a plan point in place, taking both offsets from the centre before either coordinate is
 * overwritten.
 */
#include "geometry/plan_math.h"

#include <cmath>

double rotate_point_about(vornVector& p, float angle_degrees, const vornVector& c) {
    const double a = static_cast<double>(angle_degrees) * M_PI / 180.0;
    const double dx = p.x - c.x, dy = p.y - c.y;
    p.x = std::cos(a) * dx - std::sin(a) * dy + c.x;
    p.y = std::sin(a) * dx + std::cos(a) * dy + c.y;
    return p.y;
}
