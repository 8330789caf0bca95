/*
 * Rounds numbers and measures distances, with a float and a double entry point for each template.
 * Both precisions go through the same template, so a change to the rounding or the segment rule
 * reaches both.
 */
#include "geometry_utils.h"

#include <algorithm>

namespace {

template <class T>
int round_half_down(T x) {
    // Taken from floor, not from the part toward zero: otherwise -1.2 would round to 0.
    const T down = std::floor(x);
    // The remainder x - down lies from 0 up to 1, for negative x too: -1.2 has floor -2 and
    // remainder 0.8, which gives -1. A remainder of exactly 0.5 adds nothing.
    return int(down) + (x - down > T(0.5) ? 1 : 0);
}

template <class T>
T segment_distance(T ax, T ay, T bx, T by, T px, T py) {
    // The two axis-aligned cases return early, so further down dx and dy are both at least 0.001
    // in size and the division by the length cannot be by zero.
    if (std::fabs(ax - bx) < T(0.001)) return std::fabs(ax - px);
    if (std::fabs(ay - by) < T(0.001)) return std::fabs(ay - py);
    const bool inside =
        px >= std::min(ax, bx) && px <= std::max(ax, bx) && py >= std::min(ay, by) && py <= std::max(ay, by);
    if (inside) {
        const T dx = bx - ax, dy = by - ay;
        // The cross product divided by the length is the perpendicular distance. For a (0,0), b
        // (4,3) and p (4,0) it is |3*4 - 4*0| / 5 = 2.4.
        return std::fabs(dy * (px - ax) - dx * (py - ay)) / std::sqrt(dx * dx + dy * dy);
    }
    return std::min(std::hypot(px - ax, py - ay), std::hypot(px - bx, py - by));
}

}  // namespace

int round_to_int(float x) {
    return round_half_down(x);
}

int round_to_int_d(double x) {
    return round_half_down(x);
}

double distance_3d(const double a[3], const double b[3]) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float point_segment_distance_2d(float ax, float ay, float bx, float by, float px, float py) {
    return segment_distance(ax, ay, bx, by, px, py);
}

double point_segment_distance_2d(double ax, double ay, double bx, double by, double px, double py) {
    return segment_distance(ax, ay, bx, by, px, py);
}
