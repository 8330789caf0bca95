/*
 * Checks, evaluates and triangulates a B-spline surface given as plain control points, knots and
 * optional weights. A point on it comes from finding the knot span of each parameter, computing
 * the few basis functions alive there and blending the matching control points. Tessellation runs
 * the validity check first, which the evaluator leaves to its caller, then samples a grid,
 * compares its rim with the face's boundary, and only after that emits triangles wound like the
 * boundary. The functions share no state.
 */
#include "spline_patch.h"

#include <algorithm>
#include <cmath>

namespace ifc_sdk::mesh {

namespace {

// The span of the knot vector in which t lies, for n control points of degree p.
std::size_t span(const std::vector<double>& knots, std::size_t n, int p, double t) {
    // Spans are half open, so the end of the domain belongs to none of them; it is given to the
    // last one. With knots 0 0 0 1 2 2 2, n = 4 and p = 2, t = 2 yields 3.
    if (t >= knots[n]) return n - 1;
    std::size_t low = static_cast<std::size_t>(p), high = n;
    // Bisection keeps knots[low] <= t < knots[high] for t inside the domain. With the same knots,
    // t = 0.5 yields 2 and t = 1 yields 3.
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        (t < knots[mid] ? high : low) = mid;
    }
    return low;
}

// The p + 1 basis functions that do not vanish at t in the span (de Boor and Cox).
std::vector<double> basis(const std::vector<double>& knots, std::size_t s, int p, double t) {
    // Entry k of the result belongs to control point s - p + k. Each round of j raises the degree
    // by one in place, with saved carrying the share that goes to the next entry. For knots 0 0 0
    // 1 2 2 2, s = 2, p = 2 and t = 0.5 the result is 0.25, 0.625, 0.125, which sums to 1.
    std::vector<double> n(static_cast<std::size_t>(p) + 1, 0.0), left(n.size()), right(n.size());
    n[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[s + 1 - j];
        right[j] = knots[s + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double d = right[r + 1] + left[j - r];
            // The divisor covers at least the span s itself, so it is zero only when that span is
            // empty.
            const double temp = d != 0 ? n[r] / d : 0.0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
    return n;
}

// Diagonal of the box around the control points, the length the tolerances below scale with.
double size_of(const SplinePatch& patch) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const auto& row : patch.points)
        for (const Vec3& p : row)
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

double distance_to_segment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const double l2 = ab.length2();
    // Clamping makes points beyond an end measure to that end, and a segment of no length counts
    // as the point a.
    const double t = l2 > 0 ? std::clamp(carve::geom::dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    return (p - (a + ab * t)).length();
}

}  // namespace

// Has to hold before evaluate is called, which indexes points, knots and weights unchecked.
bool valid(const SplinePatch& patch) {
    const std::size_t nu = patch.points.size();
    if (nu < 2 || patch.degree_u < 1 || patch.degree_v < 1 || patch.degree_u > 12 || patch.degree_v > 12)
        return false;
    const std::size_t nv = patch.points.front().size();
    if (nv < 2) return false;
    for (const auto& row : patch.points)
        if (row.size() != nv) return false;
    if (nu <= static_cast<std::size_t>(patch.degree_u) || nv <= static_cast<std::size_t>(patch.degree_v))
        return false;
    if (patch.knots_u.size() != nu + patch.degree_u + 1 || patch.knots_v.size() != nv + patch.degree_v + 1)
        return false;
    // The comparison is negated so that a NaN knot fails it as well.
    for (const auto* knots : {&patch.knots_u, &patch.knots_v})
        for (std::size_t i = 1; i < knots->size(); ++i)
            if (!((*knots)[i] >= (*knots)[i - 1])) return false;
    // The surface is defined from knot [degree] to knot [n]; that stretch must have some length.
    if (!(patch.knots_u[nu] > patch.knots_u[patch.degree_u]) ||
        !(patch.knots_v[nv] > patch.knots_v[patch.degree_v]))
        return false;
    if (!patch.weights.empty()) {
        if (patch.weights.size() != nu) return false;
        for (const auto& row : patch.weights) {
            if (row.size() != nv) return false;
            for (double w : row)
                if (!(w > 0) || !std::isfinite(w)) return false;
        }
    }
    return true;
}

bool flat(const SplinePatch& patch) {
    std::vector<Vec3> all;
    for (const auto& row : patch.points) all.insert(all.end(), row.begin(), row.end());
    const double size = size_of(patch);
    // The plane of the first point and the two that span the widest triangle with it.
    Vec3 normal = carve::geom::VECTOR(0, 0, 0);
    for (std::size_t i = 1; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Vec3 n = carve::geom::cross(all[i] - all[0], all[j] - all[0]);
            if (n.length2() > normal.length2()) normal = n;
        }
    // No triangle has any area, so the points are on one line or coincide, and some plane holds
    // them all.
    if (normal.length2() == 0) return true;
    normal.normalize();
    for (const Vec3& p : all)
        if (std::fabs(carve::geom::dot(normal, p - all[0])) > 1e-6 * size + 1e-9) return false;
    return true;
}

Vec3 evaluate(const SplinePatch& patch, double u, double v) {
    const std::size_t nu = patch.points.size(), nv = patch.points.front().size();
    const int p = patch.degree_u, q = patch.degree_v;
    const std::size_t su = span(patch.knots_u, nu, p, u), sv = span(patch.knots_v, nv, q, v);
    const std::vector<double> bu = basis(patch.knots_u, su, p, u), bv = basis(patch.knots_v, sv, q, v);
    Vec3 sum = carve::geom::VECTOR(0, 0, 0);
    double weight = 0;
    for (int a = 0; a <= p; ++a)
        for (int b = 0; b <= q; ++b) {
            // Only p + 1 by q + 1 control points act on a span: for su = 2 and p = 2, rows 0 to 2.
            const std::size_t i = su - static_cast<std::size_t>(p) + static_cast<std::size_t>(a);
            const std::size_t j = sv - static_cast<std::size_t>(q) + static_cast<std::size_t>(b);
            const double w = (patch.weights.empty() ? 1.0 : patch.weights[i][j]) * bu[a] * bv[b];
            sum += patch.points[i][j] * w;
            weight += w;
        }
    // Dividing by the summed weights is what makes the surface rational; without weights the sum
    // is 1 up to rounding.
    return weight > 0 ? sum / weight : sum;
}

Vec3 net_normal(const SplinePatch& patch) {
    Vec3 n = carve::geom::VECTOR(0, 0, 0);
    for (std::size_t i = 0; i + 1 < patch.points.size(); ++i)
        for (std::size_t j = 0; j + 1 < patch.points[i].size() && j + 1 < patch.points[i + 1].size(); ++j) {
            const Vec3& a = patch.points[i][j];
            // Each cell adds one triangle at a and one at the opposite corner c, so a flat unit
            // cell contributes a vector of length 2, twice its area.
            n += carve::geom::cross(patch.points[i + 1][j] - a, patch.points[i][j + 1] - a);
            const Vec3& c = patch.points[i + 1][j + 1];
            n += carve::geom::cross(patch.points[i][j + 1] - c, patch.points[i + 1][j] - c);
        }
    return n;
}

bool tessellate(const SplinePatch& patch, const std::vector<Vec3>& boundary, std::vector<Triangle>& out) {
    if (!valid(patch) || boundary.size() < 3) return false;
    const std::size_t nu = patch.points.size(), nv = patch.points.front().size();
    const double u0 = patch.knots_u[patch.degree_u], u1 = patch.knots_u[nu];
    const double v0 = patch.knots_v[patch.degree_v], v1 = patch.knots_v[nv];
    // Enough steps that each span of the knots gets several, within bounds.
    const int steps_u = static_cast<int>(std::clamp<std::size_t>(16 * (nu - patch.degree_u), 16, 64));
    // The number of points less the degree is the number of knot spans: 4 points of degree 3 give
    // 16 steps, of degree 2 give 32, and from four spans on it stays at 64.
    const int steps_v = static_cast<int>(std::clamp<std::size_t>(16 * (nv - patch.degree_v), 16, 64));
    std::vector<std::vector<Vec3>> grid(steps_u + 1, std::vector<Vec3>(steps_v + 1));
    for (int i = 0; i <= steps_u; ++i)
        for (int j = 0; j <= steps_v; ++j)
            grid[i][j] = evaluate(patch, u0 + (u1 - u0) * i / steps_u, v0 + (v1 - v0) * j / steps_v);

    // The face must be the whole patch: every corner of its boundary on an edge of the patch, and
    // every corner of the patch on its boundary.
    const double tolerance = 1e-3 * size_of(patch) + 1e-6;
    // The rim of the grid as short segments, against which the boundary is measured.
    std::vector<std::pair<Vec3, Vec3>> edges;
    for (int i = 0; i < steps_u; ++i) {
        edges.emplace_back(grid[i][0], grid[i + 1][0]);
        edges.emplace_back(grid[i][steps_v], grid[i + 1][steps_v]);
    }
    for (int j = 0; j < steps_v; ++j) {
        edges.emplace_back(grid[0][j], grid[0][j + 1]);
        edges.emplace_back(grid[steps_u][j], grid[steps_u][j + 1]);
    }
    for (const Vec3& p : boundary) {
        double nearest = 1e300;
        for (const auto& [a, b] : edges) nearest = std::min(nearest, distance_to_segment(p, a, b));
        if (nearest > tolerance) return false;
    }
    // Without this second test a boundary that covers only part of the rim would pass.
    for (const Vec3& corner : {grid[0][0], grid[0][steps_v], grid[steps_u][0], grid[steps_u][steps_v]}) {
        double nearest = 1e300;
        for (std::size_t k = 0; k < boundary.size(); ++k)
            nearest = std::min(nearest,
                               distance_to_segment(corner, boundary[k], boundary[(k + 1) % boundary.size()]));
        if (nearest > tolerance) return false;
    }

    // Collected apart from out, because the turn is known only once the normals are summed.
    std::vector<Triangle> tris;
    Vec3 surface_normal = carve::geom::VECTOR(0, 0, 0);
    for (int i = 0; i < steps_u; ++i)
        for (int j = 0; j < steps_v; ++j) {
            const Vec3 &a = grid[i][j], &b = grid[i + 1][j], &c = grid[i + 1][j + 1], &d = grid[i][j + 1];
            for (const Triangle& t : {Triangle{a, b, c}, Triangle{a, c, d}}) {
                const Vec3 n = carve::geom::cross(t[1] - t[0], t[2] - t[0]);
                if (n.length2() <= 0) continue;  // a pole of the patch
                surface_normal += n;
                tris.push_back(t);
            }
        }
    // The boundary's winding says which way the face looks.
    Vec3 winding = carve::geom::VECTOR(0, 0, 0);
    // For a closed loop this sum is twice its area vector, wherever the origin lies.
    for (std::size_t k = 0; k < boundary.size(); ++k)
        winding += carve::geom::cross(boundary[k], boundary[(k + 1) % boundary.size()]);
    const bool turn = carve::geom::dot(winding, surface_normal) < 0;
    for (Triangle& t : tris) {
        // Swapping two corners reverses a triangle; all are turned or none, so neighbours stay
        // consistent.
        if (turn) std::swap(t[1], t[2]);
        out.push_back(t);
    }
    return !tris.empty();
}

}  // namespace ifc_sdk::mesh
