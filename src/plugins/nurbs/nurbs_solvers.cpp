#include "nurbs_solvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::geo {

void ray_plane_frame(const double dn[3], double e1[3], double e2[3]) {
    if (std::fabs(dn[0]) > std::fabs(dn[1]) && std::fabs(dn[0]) > std::fabs(dn[2])) {
        e1[0] = dn[1];
        e1[1] = -dn[0];
        e1[2] = 0.0;
    } else {
        e1[0] = 0.0;
        e1[1] = dn[2];
        e1[2] = -dn[1];
    }
    e2[0] = e1[1] * dn[2] - e1[2] * dn[1];
    e2[1] = e1[2] * dn[0] - e1[0] * dn[2];
    e2[2] = e1[0] * dn[1] - e1[1] * dn[0];
}

bool solve_bilinear(const NurbsBezierPatch& patch, const double origin[3], const double direction[3],
                    double entry, double exit, BilinearHit& hit) {
    const double len =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(len > 0.0)) return false;
    double o[3], dn[3];
    for (int c = 0; c < 3; ++c) {
        o[c] = origin[c] + entry * direction[c];
        dn[c] = direction[c] / len;
    }
    const double dmin = 0.0;
    double dmax = (exit - entry) * len;
    double e1[3], e2[3];
    ray_plane_frame(dn, e1, e2);
    const double eo1 = e1[0] * o[0] + e1[1] * o[1] + e1[2] * o[2];
    const double eo2 = e2[0] * o[0] + e2[1] * o[1] + e2[2] * o[2];
    const double* P = patch.points;  // P00, P10, P01, P11
    double q[4][2];
    for (int i = 0; i < 4; ++i) {
        const double* p = P + 4 * i;
        q[i][0] = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2] - eo1 * p[3];
        q[i][1] = e2[0] * p[0] + e2[1] * p[1] + e2[2] * p[2] - eo2 * p[3];
    }
    const double q00[2] = {q[0][0], q[0][1]};
    const double ue[2] = {q[1][0] - q[0][0], q[1][1] - q[0][1]};
    const double ve[2] = {q[2][0] - q[0][0], q[2][1] - q[0][1]};
    const double tw[2] = {q[3][0] - q[1][0] - q[2][0] + q[0][0], q[3][1] - q[1][1] - q[2][1] + q[0][1]};

    bool found = false;
    // The patch is its own sub-patch: a ray through an edge it shares with the next patch is taken
    // by one of the two (candidates a little beyond the edges are solved for that).
    NurbsSubPatch whole{};
    whole.s1 = whole.t1 = 1.0;
    whole.patch = &patch;
    auto accept = [&](double u, double v) {
        if (!sub_patch_owns(whole, u, v)) return;
        double h[4];
        for (int c = 0; c < 4; ++c) {
            const double a = P[c] + (P[4 + c] - P[c]) * u;
            const double b = P[8 + c] + (P[12 + c] - P[8 + c]) * u;
            h[c] = a + (b - a) * v;
        }
        double x[3];
        for (int c = 0; c < 3; ++c) x[c] = h[3] != 0.0 ? h[c] / h[3] : h[c];
        const double d = (x[0] - o[0]) * dn[0] + (x[1] - o[1]) * dn[1] + (x[2] - o[2]) * dn[2];
        if (!(dmin <= d && d <= dmax)) return;
        dmax = d;
        hit.t = entry + d / len;
        hit.u = patch.u_lo + (patch.u_hi - patch.u_lo) * u;
        hit.v = patch.v_lo + (patch.v_hi - patch.v_lo) * v;
        for (int c = 0; c < 3; ++c) hit.point[c] = x[c];
        found = true;
    };
    auto inside = [](double x) { return x >= -kEdgeReach && x <= 1.0 + kEdgeReach; };
    auto candidate_v = [&](double v) {
        if (!inside(v)) return;
        const double den = (tw[0] - tw[1]) * v + (ue[0] - ue[1]);
        if (den == 0.0) return;
        const double u = ((ve[1] - ve[0]) * v + (q00[1] - q00[0])) / den;
        if (!inside(u)) return;
        accept(u, v);
    };
    if (std::fabs(tw[0]) >= 1e-6 || std::fabs(tw[1]) >= 1e-6) {
        const double c2 = ve[1] * tw[0] - ve[0] * tw[1];
        const double c1 = q00[1] * tw[0] - q00[0] * tw[1] + ve[1] * ue[0] - ve[0] * ue[1];
        const double c0 = q00[1] * ue[0] - q00[0] * ue[1];
        if (c2 == 0.0 && c1 != 0.0) {
            candidate_v(-c0 / c1);
        } else {
            const double disc = c1 * c1 - 4.0 * c2 * c0;
            if (disc >= 0.0) {
                const double qq = -(c1 + (c1 >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc)) / 2.0;
                if (c2 != 0.0) candidate_v(qq / c2);
                if (qq != 0.0) candidate_v(c0 / qq);
            }
        }
    } else {
        const double det = ve[1] * ue[0] - ve[0] * ue[1];
        if (det == 0.0) return false;
        const double u = (q00[1] * ve[0] - q00[0] * ve[1]) / det;
        const double v = (q00[0] * ue[1] - q00[1] * ue[0]) / det;
        if (inside(u) && inside(v)) accept(u, v);
    }
    return found;
}

}  // namespace vorn::geo

namespace vorn::geo {

bool evaluate_patch(const NurbsBezierPatch& patch, double s, double t, NurbsHit& hit, bool second) {
    if (!(s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)) return false;
    const int a = patch.uorder, b = patch.vorder;
    if (a < 1 || b < 1 || a > 64 || b > 64) return false;
    // Nets up to 16 x 16 points are copied to the stack, larger ones to the heap.
    double local[4 * 256];
    std::vector<double> large;
    double* q = local;
    if (a * b > 256) {
        large.assign(patch.points, patch.points + 4 * a * b);
        q = large.data();
    } else {
        std::copy(patch.points, patch.points + 4 * a * b, local);
    }
    // Near a high edge the net is split keeping the part before the point and read from its far
    // end, with the parameter step negated: the same formulas then give the limit from inside.
    const bool u_end = s > 1.0 - 1e-12, v_end = t > 1.0 - 1e-12;
    for (int j = 0; j < b; ++j) casteljau_split(&q[4 * j * a], a, 4, s, !u_end);
    for (int i = 0; i < a; ++i) casteljau_split(&q[4 * i], b, 4 * a, t, !v_end);
    const double u = patch.u_lo + (patch.u_hi - patch.u_lo) * s;
    const double v = patch.v_lo + (patch.v_hi - patch.v_lo) * t;
    const double du = u_end ? -(u - patch.u_lo) : patch.u_hi - u;
    const double dv = v_end ? -(v - patch.v_lo) : patch.v_hi - v;
    auto Q = [&](int i, int j) -> const double* {
        const int ii = u_end ? a - 1 - i : i, jj = v_end ? b - 1 - j : j;
        return &q[4 * (jj * a + ii)];
    };
    auto C = [&](int i, int j, double out[3]) {
        const double* p = Q(i, j);
        for (int c = 0; c < 3; ++c) out[c] = p[3] != 0.0 ? p[c] / p[3] : p[c];
    };
    auto ratio = [](double x, double w) { return w != 0.0 ? x / w : x; };
    double c00[3], c10[3] = {0, 0, 0}, c01[3] = {0, 0, 0};
    C(0, 0, c00);
    if (a > 1) C(1, 0, c10);
    if (b > 1) C(0, 1, c01);
    const double w00 = Q(0, 0)[3];
    const double w10 = a > 1 ? Q(1, 0)[3] : w00, w01 = b > 1 ? Q(0, 1)[3] : w00;
    for (int c = 0; c < 3; ++c) {
        hit.P[c] = c00[c];
        hit.Pu[c] = a > 1 ? (a - 1) * ratio(w10, w00) * (c10[c] - c00[c]) / du : 0.0;
        hit.Pv[c] = b > 1 ? (b - 1) * ratio(w01, w00) * (c01[c] - c00[c]) / dv : 0.0;
        hit.Puu[c] = hit.Puv[c] = hit.Pvv[c] = 0.0;
    }
    if (second) {
        if (a >= 3) {
            const double* q0 = Q(0, 0);
            const double* q1 = Q(1, 0);
            const double* q2 = Q(2, 0);
            const double o = (a - 1) * (a - 2) / (du * du);
            for (int c = 0; c < 3; ++c)
                hit.Puu[c] =
                    ratio(o * (q2[c] - 2 * q1[c] + q0[c]) - 2 * (a - 1) * (w10 - w00) / du * hit.Pu[c] -
                              o * (q2[3] - 2 * q1[3] + q0[3]) * hit.P[c],
                          w00);
        }
        if (b >= 3) {
            const double* q0 = Q(0, 0);
            const double* q1 = Q(0, 1);
            const double* q2 = Q(0, 2);
            const double o = (b - 1) * (b - 2) / (dv * dv);
            for (int c = 0; c < 3; ++c)
                hit.Pvv[c] =
                    ratio(o * (q2[c] - 2 * q1[c] + q0[c]) - 2 * (b - 1) * (w01 - w00) / dv * hit.Pv[c] -
                              o * (q2[3] - 2 * q1[3] + q0[3]) * hit.P[c],
                          w00);
        }
        if (a > 1 && b > 1) {
            const double* q11 = Q(1, 1);
            const double k = (a - 1) * (b - 1) / (w00 * du * dv);
            const double m = ratio(w01 * w10, w00);
            for (int c = 0; c < 3; ++c)
                hit.Puv[c] = k * (q11[c] - m * (c01[c] + c10[c]) + (2 * m - q11[3]) * c00[c]);
        }
    }
    hit.u = u;
    hit.v = v;
    return true;
}

}  // namespace vorn::geo

namespace vorn::geo {
namespace {

// de Casteljau on a row of count 2-D points, stride doubles apart: keep_after false leaves the
// part before s, true the part after.
void split_row(double* p, int count, int stride, double s, bool keep_after) {
    if (count < 2) return;
    if (!keep_after) {
        // Point k of the part before s is the k-th step's first point.
        for (int k = 1; k < count; ++k)
            for (int i = count - 1; i >= k; --i)
                for (int c = 0; c < 2; ++c)
                    p[i * stride + c] =
                        p[(i - 1) * stride + c] + (p[i * stride + c] - p[(i - 1) * stride + c]) * s;
    } else {
        for (int k = 1; k < count; ++k)
            for (int i = 0; i + k < count; ++i)
                for (int c = 0; c < 2; ++c)
                    p[i * stride + c] = p[i * stride + c] + (p[(i + 1) * stride + c] - p[i * stride + c]) * s;
    }
}

// Restricts every row (along u: stride 2, rows 2·nu apart) or column to [a, b]; a little
// beyond [0, 1] the rows are extended (de Casteljau extrapolates).
void clip_rows(double* p, int n, int stride, int rows, int row_stride, double a, double b) {
    for (int r = 0; r < rows; ++r) {
        double* row = p + r * row_stride;
        if (b != 1.0) split_row(row, n, stride, b, false);
        if (a != 0.0) split_row(row, n, stride, b > 0.0 ? a / b : 0.0, true);
    }
}

double dot3(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The Cartesian point of the patch at normalised (s, t) with its derivatives in s and t, by de
// Casteljau on the homogeneous net (s and t may lie a little outside [0, 1]); false where the
// weight vanishes.
bool point_and_partials(const NurbsBezierPatch& patch, double s, double t, double P[3], double Ps[3],
                        double Pt[3]) {
    const int a = patch.uorder, b = patch.vorder;
    if (a < 2 || b < 2 || a > 64 || b > 64) return false;
    // Each row at s (value and slope), then the column of values at t (value and slope) and the
    // column of slopes at t.
    double value[64][4], slope[64][4], q[64][4];
    auto reduce = [](double(*pts)[4], int n, double x, double out[4], double* derivative) {
        for (int r = 1; r < n - 1; ++r)
            for (int i = 0; i < n - r; ++i)
                for (int c = 0; c < 4; ++c) pts[i][c] += (pts[i + 1][c] - pts[i][c]) * x;
        for (int c = 0; c < 4; ++c) {
            out[c] = pts[0][c] + (pts[1][c] - pts[0][c]) * x;
            if (derivative) derivative[c] = (n - 1) * (pts[1][c] - pts[0][c]);
        }
    };
    for (int j = 0; j < b; ++j) {
        for (int i = 0; i < a; ++i)
            for (int c = 0; c < 4; ++c) q[i][c] = patch.points[4 * (j * a + i) + c];
        reduce(q, a, s, value[j], slope[j]);
    }
    double h[4], ht[4], hs[4];
    reduce(value, b, t, h, ht);
    reduce(slope, b, t, hs, nullptr);
    if (h[3] == 0.0) return false;
    for (int c = 0; c < 3; ++c) {
        P[c] = h[c] / h[3];
        Ps[c] = (hs[c] - P[c] * hs[3]) / h[3];
        Pt[c] = (ht[c] - P[c] * ht[3]) / h[3];
    }
    return true;
}

// Newton's method on the surface point's distances from the two planes (normals e1, e2) through
// the ray, from (s, t): the parameters where the ray meets the surface, to rounding. False when
// it does not settle.
bool refine_hit(const NurbsBezierPatch& patch, const double e1[3], const double e2[3], const double origin[3],
                double& s, double& t) {
    double step = 1.0;
    for (int k = 0; k < 8 && step > 1e-15; ++k) {
        double P[3], Ps[3], Pt[3];
        if (!point_and_partials(patch, s, t, P, Ps, Pt)) return false;
        const double d[3] = {P[0] - origin[0], P[1] - origin[1], P[2] - origin[2]};
        const double f1 = dot3(e1, d), f2 = dot3(e2, d);
        const double a11 = dot3(e1, Ps), a12 = dot3(e1, Pt), a21 = dot3(e2, Ps), a22 = dot3(e2, Pt);
        const double det = a11 * a22 - a12 * a21;
        if (!(std::fabs(det) > 0.0)) return false;
        const double ds = (a22 * f1 - a12 * f2) / det, dt = (a11 * f2 - a21 * f1) / det;
        s -= ds;
        t -= dt;
        if (!std::isfinite(s) || !std::isfinite(t)) return false;
        step = std::fabs(ds) + std::fabs(dt);
    }
    return step <= 1e-12;
}

double cross2(double ox, double oy, double ax, double ay, double bx, double by) {
    return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
}

}  // namespace

void ClipNet::clip_u(double a, double b) {
    clip_rows(points, nu, 2, nv, 2 * nu, a, b);
    const double w = ub - ua;
    ub = ua + w * b;
    ua = ua + w * a;
}

void ClipNet::clip_v(double a, double b) {
    clip_rows(points, nv, 2 * nu, nu, 2, a, b);
    const double w = vb - va;
    vb = va + w * b;
    va = va + w * a;
}

void ClipNet::split_u(ClipNet& other) {
    ClipNet& self = *this;
    double* buffer = other.points;
    other = self;
    other.points = buffer;
    std::copy(points, points + 2 * nu * nv, other.points);
    clip_rows(self.points, nu, 2, nv, 2 * nu, 0.0, 0.5);
    clip_rows(other.points, nu, 2, nv, 2 * nu, 0.5, 1.0);
    const double mid = 0.5 * (ua + ub);
    self.ub = mid;
    other.ua = mid;
}

void ClipNet::split_v(ClipNet& other) {
    ClipNet& self = *this;
    double* buffer = other.points;
    other = self;
    other.points = buffer;
    std::copy(points, points + 2 * nu * nv, other.points);
    clip_rows(self.points, nv, 2 * nu, nu, 2, 0.0, 0.5);
    clip_rows(other.points, nv, 2 * nu, nu, 2, 0.5, 1.0);
    const double mid = 0.5 * (va + vb);
    self.vb = mid;
    other.va = mid;
}

bool hull_axis_interval(const double* x, const double* upper, const double* lower, int n, double& lo,
                        double& hi) {
    if (n < 2 || n > 64) return false;
    // The band points in parameter order, each column's minimum before its maximum.
    double px[128], py[128];
    for (int i = 0; i < n; ++i) {
        px[2 * i] = px[2 * i + 1] = x[i];
        py[2 * i] = lower[i];
        py[2 * i + 1] = upper[i];
    }
    const int m = 2 * n;
    // Monotone chain: the upper chain left to right, then the lower chain back, closed.
    int hull[260];
    int k = 0;
    for (int i = 0; i < m; ++i) {
        while (k >= 2 &&
               cross2(px[hull[k - 2]], py[hull[k - 2]], px[hull[k - 1]], py[hull[k - 1]], px[i], py[i]) >= 0)
            --k;
        hull[k++] = i;
    }
    const int upper_end = k + 1;
    for (int i = m - 2; i >= 0; --i) {
        while (k >= upper_end &&
               cross2(px[hull[k - 2]], py[hull[k - 2]], px[hull[k - 1]], py[hull[k - 1]], px[i], py[i]) >= 0)
            --k;
        hull[k++] = i;
    }
    // hull[0..k-1] is closed (its last index is the first).
    double found[2];
    int count = 0;
    for (int e = 0; e + 1 < k && count < 2; ++e) {
        const int a = hull[e], b = hull[e + 1];
        const bool pa = py[a] > 0.0, pb = py[b] > 0.0;
        if (pa == pb) continue;
        found[count++] = px[a] - (px[b] - px[a]) * py[a] / (py[b] - py[a]);
    }
    if (count < 2) return false;
    lo = std::min(found[0], found[1]);
    hi = std::max(found[0], found[1]);
    return true;
}

BezierClipSolver::BezierClipSolver(const NurbsBezierPatch& patch) : patch_(patch) {
    tolerance = patch.min_w * 1e-7;
}

int BezierClipSolver::solve(const NurbsSubPatch& sub, const double origin[3], const double direction[3],
                            double dmin, double& dmax) {
    const int nu = patch_.uorder, nv = patch_.vorder;
    iterations = 0;
    if (nu < 2 || nv < 2 || nu > 64 || nv > 64) return kNoHit;
    const int n = nu * nv;
    // Nets of up to 16 x 16 points live on the stack; larger ones in one buffer per thread.
    constexpr int kStackPoints = 256;
    double stack_buffer[kMaxEntries * 2 * kStackPoints];
    double* buffer = stack_buffer;
    if (n > kStackPoints) {
        static thread_local std::vector<double> large;
        if (large.size() < static_cast<size_t>(kMaxEntries) * 2 * n)
            large.resize(static_cast<size_t>(kMaxEntries) * 2 * n);
        buffer = large.data();
    }
    ClipNet entries[kMaxEntries];
    for (int k = 0; k < kMaxEntries; ++k) entries[k].points = buffer + static_cast<size_t>(k) * 2 * n;

    double e1[3], e2[3];
    ray_plane_frame(direction, e1, e2);
    const double eo1 = e1[0] * origin[0] + e1[1] * origin[1] + e1[2] * origin[2];
    const double eo2 = e2[0] * origin[0] + e2[1] * origin[1] + e2[2] * origin[2];
    ClipNet& first = entries[0];
    first.nu = nu;
    first.nv = nv;
    for (int i = 0; i < n; ++i) {
        const double* p = patch_.points + 4 * i;
        first.points[2 * i] = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2] - eo1 * p[3];
        first.points[2 * i + 1] = e2[0] * p[0] + e2[1] * p[1] + e2[2] * p[2] - eo2 * p[3];
    }
    // The sub-patch and a little beyond its edges: a ray through an edge lies inside the net of the
    // sub-patch that owns the edge, not on its border.
    first.clip_u(sub.s0 - kEdgeReach, sub.s1 + kEdgeReach);
    first.clip_v(sub.t0 - kEdgeReach, sub.t1 + kEdgeReach);
    int used = 1;

    int result = kNoHit;
    double best = dmax;
    bool clip_u = !(nu > nv);  // flipped before the first clip: the larger order goes first
    const double tau = tolerance;
    // Rounding of the clipped nets, far below the tolerance: a ray on the border of a net (where
    // two halves meet) is not lost to it.
    const double slack = 1e-3 * tau;
    double x[64], upper[64], lower[64];
    while (used > 0 && iterations < iteration_limit) {
        ClipNet& net = entries[used - 1];
        const double* P = net.points;
        if (net.u_converged && net.v_converged) {
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c) {
                    lo[c] = std::min(lo[c], P[2 * i + c]);
                    hi[c] = std::max(hi[c], P[2 * i + c]);
                }
            if (lo[0] <= slack && -slack <= hi[0] && lo[1] <= slack && -slack <= hi[1]) {
                // Near an edge of the sub-patch the exact parameters of the hit decide which
                // sub-patch owns it (Newton's method from the box centre; the centre itself when
                // the method does not settle near it). Elsewhere the centre does.
                const double cs = 0.5 * (net.ua + net.ub), ct = 0.5 * (net.va + net.vb);
                const double near = 1e-6 + 2.0 * std::max(net.ub - net.ua, net.vb - net.va);
                double hs = cs, ht = ct;
                const bool at_edge = std::min(std::fabs(cs - sub.s0), std::fabs(cs - sub.s1)) < near ||
                                     std::min(std::fabs(ct - sub.t0), std::fabs(ct - sub.t1)) < near;
                if (at_edge && (!refine_hit(patch_, e1, e2, origin, hs, ht) || std::fabs(hs - cs) > near ||
                                std::fabs(ht - ct) > near))
                    hs = cs, ht = ct;
                NurbsHit h;
                if (sub_patch_owns(sub, hs, ht) &&
                    evaluate_patch(patch_, std::clamp(hs, 0.0, 1.0), std::clamp(ht, 0.0, 1.0), h, true)) {
                    const double d = (h.P[0] - origin[0]) * direction[0] +
                                     (h.P[1] - origin[1]) * direction[1] +
                                     (h.P[2] - origin[2]) * direction[2];
                    if (dmin < d && d < best) {
                        result = kHit;
                        this->result = h;
                        best = d;
                    } else if (result != kHit) {
                        result = kOutsideRange;
                    }
                }
            }
            --used;
            ++iterations;
            continue;
        }
        if (net.v_converged)
            clip_u = true;
        else if (net.u_converged)
            clip_u = false;
        else
            clip_u = !clip_u;
        // The net's two directions.
        auto at = [&](int i, int j) { return P + 2 * (j * nu + i); };
        double lu[2], lv[2];
        for (int c = 0; c < 2; ++c) {
            lu[c] = (at(nu - 1, 0)[c] - at(0, 0)[c]) + (at(nu - 1, nv - 1)[c] - at(0, nv - 1)[c]);
            lv[c] = (at(0, nv - 1)[c] - at(0, 0)[c]) + (at(nu - 1, nv - 1)[c] - at(nu - 1, 0)[c]);
        }
        const double ul = std::hypot(lu[0], lu[1]), vl = std::hypot(lv[0], lv[1]);
        if (ul > 0.0)
            lu[0] /= ul, lu[1] /= ul;
        else
            lu[0] = 1.0, lu[1] = 0.0;
        if (vl > 0.0)
            lv[0] /= vl, lv[1] /= vl;
        else
            lv[0] = 0.0, lv[1] = 1.0;
        // Distance bands: per column (clipping u) from the line along L_v, per row (clipping v)
        // from the line along L_u.
        const double* L = clip_u ? lv : lu;
        const int bands = clip_u ? nu : nv, across = clip_u ? nv : nu;
        double all_lo = 1e20, all_hi = -1e20;
        for (int b = 0; b < bands; ++b) {
            double bl = 1e300, bh = -1e300;
            for (int a = 0; a < across; ++a) {
                const double* p = clip_u ? at(b, a) : at(a, b);
                const double d = L[0] * p[1] - L[1] * p[0];
                bl = std::min(bl, d);
                bh = std::max(bh, d);
            }
            x[b] = static_cast<double>(b) / (bands - 1);
            upper[b] = bh + slack;
            lower[b] = bl - slack;
            all_lo = std::min(all_lo, bl);
            all_hi = std::max(all_hi, bh);
        }
        ++iterations;
        if (all_lo > tau || all_hi < -tau) {
            --used;
            continue;
        }
        if (all_hi - all_lo < tau) {
            (clip_u ? net.u_converged : net.v_converged) = true;
            continue;
        }
        double lo = 0.0, hi = 1.0;
        if (!hull_axis_interval(x, upper, lower, bands, lo, hi)) {
            --used;
            continue;
        }
        if (hi - lo > split_threshold) {
            if (used == kMaxEntries) return kEntryLimit;
            ClipNet& other = entries[used];
            if (clip_u)
                net.split_u(other);
            else
                net.split_v(other);
            ++used;
            continue;
        }
        const double a = std::max(0.0, lo - widening * lo), b = std::min(1.0, hi - widening * hi + widening);
        if (clip_u)
            net.clip_u(a, b);
        else
            net.clip_v(a, b);
    }
    if (used > 0 && iterations >= iteration_limit) return kPassLimit;
    if (result == kHit) dmax = best;
    return result;
}

}  // namespace vorn::geo
