#include "triangulate.h"

#include <cmath>

namespace sketchup_sdk {

namespace {

struct point2 {
    double x, y;
};

double cross(const point2& a, const point2& b, const point2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// p inside or on the edges of the counter-clockwise triangle abc.
bool in_triangle(const point2& p, const point2& a, const point2& b, const point2& c) {
    return cross(a, b, p) >= 0.0 && cross(b, c, p) >= 0.0 && cross(c, a, p) >= 0.0;
}

}  // namespace

SUVector3D loop_normal(const std::vector<SUPoint3D>& loop) {
    double nx = 0.0, ny = 0.0, nz = 0.0;
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SUPoint3D& a = loop[i];
        const SUPoint3D& b = loop[(i + 1) % n];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !std::isfinite(length)) return SUVector3D{0.0, 0.0, 0.0};
    return SUVector3D{nx / length, ny / length, nz / length};
}

std::vector<std::array<std::size_t, 3>> triangulate_loop(const std::vector<SUPoint3D>& loop,
                                                         const SUVector3D& normal) {
    std::vector<std::array<std::size_t, 3>> out;
    const std::size_t n = loop.size();
    if (n < 3) return out;
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (ax == 0.0 && ay == 0.0 && az == 0.0) return out;  // no area: nothing to cover

    // Work in the plane of the two axes the normal is least along, oriented so that the loop runs
    // counter-clockwise there.
    std::vector<point2> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        const SUPoint3D& q = loop[i];
        if (az >= ax && az >= ay)
            p[i] = normal.z > 0 ? point2{q.x, q.y} : point2{q.y, q.x};
        else if (ax >= ay)
            p[i] = normal.x > 0 ? point2{q.y, q.z} : point2{q.z, q.y};
        else
            p[i] = normal.y > 0 ? point2{q.z, q.x} : point2{q.x, q.z};
    }

    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i) left[i] = i;

    // Scale of the loop, so that "collinear" does not depend on the unit.
    double extent = 0.0;
    for (const point2& q : p) extent = std::fmax(extent, std::fmax(std::fabs(q.x), std::fabs(q.y)));
    const double flat = 1e-12 * extent * extent;

    std::size_t misses = 0;  // corners tried since the last cut
    std::size_t at = 0;
    while (left.size() > 3) {
        const std::size_t m = left.size();
        const std::size_t ia = left[(at + m - 1) % m], ib = left[at % m], ic = left[(at + 1) % m];
        const double turn = cross(p[ia], p[ib], p[ic]);
        bool ear = false;
        if (std::fabs(turn) <= flat) {
            // A straight corner covers nothing: drop it without a triangle.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at % m));
            misses = 0;
            continue;
        }
        if (turn > 0.0) {
            ear = true;
            for (std::size_t k = 0; k < m && ear; ++k) {
                const std::size_t ik = left[k];
                if (ik == ia || ik == ib || ik == ic) continue;
                // Points that coincide with a corner (a loop touching itself) do not block the ear.
                const point2& q = p[ik];
                const auto same = [&q](const point2& r) { return q.x == r.x && q.y == r.y; };
                if (same(p[ia]) || same(p[ib]) || same(p[ic])) continue;
                if (in_triangle(q, p[ia], p[ib], p[ic])) ear = false;
            }
        }
        if (ear || misses >= m) {
            // No ear left means the loop crosses itself: cut anyway so that the loop still ends.
            if (!ear && turn < 0.0) {
                out.push_back({ia, ic, ib});
            } else {
                out.push_back({ia, ib, ic});
            }
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(at % m));
            misses = 0;
            if (at >= left.size()) at = 0;
            continue;
        }
        ++misses;
        at = (at + 1) % m;
    }
    const double turn = cross(p[left[0]], p[left[1]], p[left[2]]);
    if (std::fabs(turn) > flat) {
        if (turn > 0.0)
            out.push_back({left[0], left[1], left[2]});
        else
            out.push_back({left[0], left[2], left[1]});
    }
    return out;
}

}  // namespace sketchup_sdk
