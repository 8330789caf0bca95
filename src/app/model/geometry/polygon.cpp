/*
 * Answers geometric questions about polygons held as plain point lists, keeping no state between
 * calls. The tests for containment, crossings, area and turning direction first ask dominant_axes
 * which two coordinates to keep, then work in 2D on those, and answer false or 0 when no plane is
 * found. The bounding box and the line intersections use x and y directly. Rectangle containment
 * is built from the point and crossing tests, so a changed tolerance there changes its results
 * too.
 */
#include "geometry/polygon.h"

#include <algorithm>
#include <cmath>

namespace {

// The tolerance written 1e-10 is the single-precision value of 1e-10, used as a double.
const double eps10 = static_cast<double>(1e-10f);

double uv(const vornVector& p, int axis) {
    return p[axis];
}

}  // namespace

bool polygon::dominant_axes(const points& poly, int& u, int& v) {
    const std::size_t n = poly.size();
    if (n == 0) {
        u = 0;
        v = 1;
        return true;
    }
    vornVector normal;
    bool found = false;
    // The first three neighbouring points that are not on one line give the normal. At a reflex
    // corner it points the opposite way, which does no harm because only its absolute components
    // are compared.
    for (std::size_t j = 0; j < n && !found; ++j) {
        const vornVector& p0 = poly[j];
        const vornVector& p1 = poly[(j + 1) % n];
        const vornVector& p2 = poly[(j + 2) % n];
        normal = (p1 - p0).cross(p2 - p0);
        found = normal.dot(normal) > 0.0;
    }
    if (!found) return false;
    const double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Dropping the largest component of the normal keeps the projection from collapsing to a line.
    // A wall with normal (0, 3, 0) gets u = 0 and v = 2, that is x and z; a floor with (0, 0, 5)
    // gets x and y.
    if (ax > ay && ax > az) {
        u = 1;
        v = 2;
    } else if (ay > az) {
        u = 0;
        v = 2;
    } else {
        u = 0;
        v = 1;
    }
    return true;
}

// Adds up the signed angles under which the edges are seen from p. From the centre of a square
// each edge spans a quarter turn, giving 2 pi in all; from outside a simple polygon the angles
// cancel to 0. The limit of pi lies halfway between, and the absolute value makes the winding
// irrelevant.
bool polygon::contains_point(const points& poly, const vornVector& p) {
    int u = 0, v = 1;
    if (poly.size() < 2 || !dominant_axes(poly, u, v)) return false;
    const std::size_t n = poly.size();
    const double pu = uv(p, u), pv = uv(p, v);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const vornVector& a = poly[i];
        const vornVector& b = poly[(i + 1) % n];
        const double du_i = uv(a, u) - pu, dv_i = uv(a, v) - pv;
        const double du_k = uv(b, u) - pu, dv_k = uv(b, v) - pv;
        // An edge that ends at p has no direction from there, so it adds nothing. At a corner of a
        // square the other two edges sum to only pi/2, so the corner itself is not contained.
        if ((std::fabs(du_i) < 1e-8 && std::fabs(dv_i) < 1e-8) ||
            (std::fabs(du_k) < 1e-8 && std::fabs(dv_k) < 1e-8))
            continue;
        // The raw difference jumps where atan2 wraps: going from 170 to -170 degrees gives -340,
        // which the loops turn into the true step of 20.
        double angle = std::atan2(dv_k, du_k) - std::atan2(dv_i, du_i);
        while (angle > M_PI) angle -= 2.0 * M_PI;
        while (angle < -M_PI) angle += 2.0 * M_PI;
        sum += angle;
    }
    return std::fabs(sum) >= M_PI;
}

int polygon::count_crossings(const points& poly, const vornVector& a, const vornVector& b, double limit) {
    const std::size_t n = poly.size();
    int u = 0, v = 1;
    if (n < 3 || !dominant_axes(poly, u, v)) return 0;
    const double Du = uv(b, u) - uv(a, u), Dv = uv(b, v) - uv(a, v);
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const vornVector& p0 = poly[i];
        const vornVector& p1 = poly[(i + 1) % n];
        const double Eu = uv(p1, u) - uv(p0, u), Ev = uv(p1, v) - uv(p0, v);
        const double Wu = uv(p0, u) - uv(a, u), Wv = uv(p0, v) - uv(a, v);
        // Solves a + t·D = p0 + s·E by Cramer's rule. For a = (0, 0), b = (2, 0) and the edge (1,
        // -1) to (1, 1), den is -4 and both t and s come out as 0.5.
        const double den = -(Du * Ev - Dv * Eu);
        if (std::fabs(den) <= eps10) continue;
        const double t = (Wu * (-Ev) - Wv * (-Eu)) / den;
        const double s = (Du * Wv - Dv * Wu) / den;
        // The ends of both segments are left out, so merely touching an edge, or passing exactly
        // through a vertex, is no crossing.
        if (t >= eps10 && t <= limit - eps10 && s >= eps10 && s <= 0.9999999999) ++count;
    }
    return count;
}

bool polygon::contains_rect(const points& poly, const plan_rect& r) {
    int u = 0, v = 1;
    if (!dominant_axes(poly, u, v)) return false;
    auto corner = [u, v](double cu, double cv) {
        vornVector c(0, 0, 0);
        c[u] = cu;
        c[v] = cv;
        return c;
    };
    const vornVector c0 = corner(r.x, r.y);
    const vornVector c1 = corner(r.x + r.width, r.y);
    const vornVector c2 = corner(r.x, r.y + r.height);
    const vornVector c3 = corner(r.x + r.width, r.y + r.height);
    // Corners are tested in the plane of the polygon, so they carry its third coordinate.
    for (const vornVector* c : {&c0, &c1, &c2, &c3})
        if (!contains_point(poly, *c)) return false;
    // Corners inside are not enough: in a U-shaped polygon a side can still run across the notch.
    // c3 lies opposite c0, hence the walk c0, c1, c3, c2.
    const vornVector* sides[4][2] = {{&c0, &c1}, {&c1, &c3}, {&c3, &c2}, {&c2, &c0}};
    for (const auto& side : sides)
        if (count_crossings(poly, *side[0], *side[1], 1.0) != 0) return false;
    return true;
}

// Shoelace sum, positive when the points turn from u towards v. The unit square (0,0), (1,0),
// (1,1), (0,1) sums to 2 and gives 1.
double polygon::signed_area(const points& poly) {
    int u = 0, v = 1;
    const std::size_t n = poly.size();
    if (n < 3 || !dominant_axes(poly, u, v)) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const vornVector& a = poly[i];
        const vornVector& b = poly[(i + 1) % n];
        sum += uv(a, u) * uv(b, v) - uv(b, u) * uv(a, v);
    }
    return 0.5 * sum;
}

bool polygon::is_clockwise(const points& poly) {
    int u = 0, v = 1;
    return dominant_axes(poly, u, v) && signed_area(poly) < 0.0;
}

plan_rect polygon::bounding_rect(const points& poly) {
    if (poly.empty()) return {};
    double x0 = poly[0].x, x1 = poly[0].x, y0 = poly[0].y, y1 = poly[0].y;
    for (const vornVector& p : poly) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

// Order and starting point play no part, so a polygon and its reversed copy count as the same.
bool polygon::same_points(const points& a, const points& b) {
    if (a.size() != b.size()) return false;
    for (const vornVector& q : b) {
        const bool partner =
            std::any_of(a.begin(), a.end(), [&q](const vornVector& p) { return (p - q).length() < 1e-5; });
        if (!partner) return false;
    }
    return true;
}

int polygon::line_intersections(const points& poly, const vornVector& p, const vornVector& q,
                                std::vector<double>& positions) {
    positions.clear();
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const vornVector& a = poly[i];
        const vornVector& b = poly[(i + 1) % n];
        const double den = (p.x - q.x) * (a.y - b.y) - (p.y - q.y) * (a.x - b.x);
        if (std::fabs(den) < 1e-8) continue;
        double f = ((p.x - a.x) * (a.y - b.y) - (p.y - a.y) * (a.x - b.x)) / den;
        if (f <= -eps10 || f >= 1.0000000001) continue;
        f = std::clamp(f, 0.0, 1.0);
        const vornVector x = p + (q - p) * f;
        const double o = (a - x).length();
        const double l = (a - b).length();
        if (o == 0.0 || l == 0.0) continue;  // on the edge's start: the edge ending there counts it
        const double ratio = o / l;
        // The cosine between the edge and the way from its start to the crossing. The ratio has no
        // sign and cannot tell the two sides of the start apart: on an edge from 0 to 4, a
        // crossing at -1 has ratio 0.25 but cosine -1 and is dropped.
        const double along = ((a - b) / l).dot((a - x) / o);
        if (ratio > -eps10 && ratio < 1.0000000001 && along > -eps10) positions.push_back(f);
    }
    std::sort(positions.begin(), positions.end());
    return static_cast<int>(positions.size());
}

// out and in must be different vectors, as an overlapping reverse copy would read points it has
// already overwritten.
void polygon::reversed(points& out, const points& in) {
    out.resize(in.size());
    std::reverse_copy(in.begin(), in.end(), out.begin());
}

// The comparisons are strict, so rectangles that only share an edge or a corner do not overlap.
bool rect_overlaps(const plan_rect& r, const plan_rect& s) {
    return std::min(r.x + r.width, s.x + s.width) > std::max(r.x, s.x) &&
           std::min(r.y + r.height, s.y + s.height) > std::max(r.y, s.y);
}

bool triangle_contains_point(const vornVector& a, const vornVector& b, const vornVector& c,
                             const vornVector& p) {
    auto side = [](const vornVector& x, const vornVector& e, const vornVector& f) {
        const double len = std::hypot(f.x - e.x, f.y - e.y);
        return ((x.x - e.x) * (f.y - e.y) - (x.y - e.y) * (f.x - e.x)) / len;
    };
    auto passes = [&](const vornVector& e, const vornVector& f, const vornVector& opposite) {
        // Positive when p lies on the same side of the line as the opposite corner. A product
        // within about 1e-12 of zero also passes, which takes in points on the side itself.
        const double prod = side(p, e, f) * side(opposite, e, f);
        return prod > 0.0 || std::fabs(prod) * 1e12 <= std::min(std::fabs(prod + 1.0), 1.0);
    };
    return passes(b, c, a) && passes(c, a, b) && passes(a, b, c);
}

double triangle_area(const vornVector& a, const vornVector& b, const vornVector& c) {
    return 0.5 * (b - a).cross(c - a).length();
}

// g is the signed distance from the plane: with n = (0, 0, 1), o at height 2 and p at height 5 it
// is 3, and p is moved down by that much.
void project_point_on_plane(vornVector& out, const vornVector& p, const vornVector& o, const vornVector& n) {
    const double g = (p - o).dot(n);
    out = p - n * g;
}

// t is not limited to 0..1, so the result may lie beyond a or b. The two must differ, since the
// squared length of b - a is the divisor.
void closest_point_on_line(vornVector& out, const vornVector& p, const vornVector& a, const vornVector& b) {
    const vornVector d = b - a;
    const double t = (p - a).dot(d) / d.dot(d);
    out = a + d * t;
}
