/*
 * Sums one term per triangle over unconnected triangles, so no neighbour data is needed. The
 * volume and winding sums carry meaning only for a closed surface whose corners all run the same
 * way round. The host test joins the parts: the filling's box gives the grid, and two winding sums
 * decide each point.
 */
#include "solids.h"

#include <algorithm>
#include <cmath>

namespace solids {

namespace {

Point sub(const Point& a, const Point& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Point& a) {
    return std::sqrt(dot(a, a));
}

}  // namespace

double area(const std::vector<Triangle>& tris) {
    double a = 0;
    for (const Triangle& t : tris) a += length(cross(sub(t[1], t[0]), sub(t[2], t[0]))) / 2;
    return a;
}

double volume(const std::vector<Triangle>& tris) {
    if (tris.empty()) return 0;
    // For a closed surface the origin does not change the sum; a corner of its own keeps the
    // products small far from zero.
    const Point o = tris.front()[0];
    double v = 0;
    for (const Triangle& t : tris) v += dot(sub(t[0], o), cross(sub(t[1], o), sub(t[2], o)));
    return v / 6;
}

void Box::add(const Point& p) {
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
    }
}

Box box(const std::vector<Triangle>& tris) {
    // With no triangles the box stays inverted, lo above hi.
    Box b;
    for (const Triangle& t : tris)
        for (const Point& p : t) b.add(p);
    return b;
}

double winding(const std::vector<Triangle>& tris, const Point& p) {
    double w = 0;
    for (const Triangle& t : tris) {
        const Point a = sub(t[0], p), b = sub(t[1], p), c = sub(t[2], p);
        const double la = length(a), lb = length(b), lc = length(c);
        const double num = dot(a, cross(b, c));
        const double den = la * lb * lc + dot(a, b) * lc + dot(b, c) * la + dot(c, a) * lb;
        // The signed solid angle of the triangle seen from p; atan2 stays right where den is
        // negative.
        w += 2 * std::atan2(num, den);
    }
    return w / (4 * M_PI);
}

int filling_points_in_host(const std::vector<Triangle>& filling, const std::vector<Triangle>& host, int n) {
    const Box b = box(filling);
    int inside = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                // Cell centres: for n = 5 at 0.1, 0.3, 0.5, 0.7 and 0.9 of each side.
                const Point p = {b.lo[0] + (b.hi[0] - b.lo[0]) * (i + 0.5) / n,
                                 b.lo[1] + (b.hi[1] - b.lo[1]) * (j + 0.5) / n,
                                 b.lo[2] + (b.hi[2] - b.lo[2]) * (k + 0.5) / n};
                // The absolute value accepts faces turned inwards too.
                if (std::fabs(winding(filling, p)) > 0.5 && std::fabs(winding(host, p)) > 0.5) ++inside;
            }
    return inside;
}

}  // namespace solids
