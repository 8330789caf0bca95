#include "nurbs_patch.h"

#include <algorithm>
#include <cmath>

#include "nurbs_trim.h"

namespace vorn::geo {
namespace {

void dehomogenise(const double* p, double out[3]) {
    const double w = p[3];
    for (int c = 0; c < 3; ++c) out[c] = w != 0.0 ? p[c] / w : p[c];
}

}  // namespace

int find_span(const double* t, int n, int k, double x) {
    int lo = k - 1, hi = n - k - 1;
    if (x >= t[n - k]) return hi;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (t[mid] <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

SpanCount count_spans(const double* t, int n, int k, double a, double b) {
    SpanCount r;
    if (!(a < b)) return r;
    int ordinal = 0;
    for (int i = k - 1; i <= n - k - 1; ++i) {
        if (!(t[i] < t[i + 1])) continue;
        if (r.first < 0 && t[i] <= a && a < t[i + 1]) r.first = ordinal;
        if (r.last < 0 && t[i] < b && b <= t[i + 1]) r.last = ordinal;
        ++ordinal;
    }
    if (r.first < 0 || r.last < r.first) return SpanCount{};
    r.count = r.last - r.first + 1;
    return r;
}

void casteljau_split(double* p, int count, int stride, double s, bool keep_after) {
    // Pass r leaves count - r points; its first is point r of the part before s, its last point
    // count - 1 - r of the part after. Orders are at most 64 (the build refuses more).
    double tmp[64 * 4];
    const int n = std::min(count, 64);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) tmp[4 * i + c] = p[i * stride + c];
    for (int r = 1; r < n; ++r) {
        for (int i = 0; i < n - r; ++i)
            for (int c = 0; c < 4; ++c) tmp[4 * i + c] += (tmp[4 * (i + 1) + c] - tmp[4 * i + c]) * s;
        const int keep = keep_after ? n - 1 - r : r;
        const int from = keep_after ? n - 1 - r : 0;
        for (int c = 0; c < 4; ++c) p[keep * stride + c] = tmp[4 * from + c];
    }
}

double curve_curvature(const double* p, int count, int stride) {
    const int d = count - 1;
    if (d < 2) return 0.0;
    double q[64][3];
    const int n = std::min(count, 64);
    for (int i = 0; i < n; ++i) dehomogenise(p + i * stride, q[i]);
    double length = 0.0, second = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        length += std::hypot(q[i + 1][0] - q[i][0], q[i + 1][1] - q[i][1], q[i + 1][2] - q[i][2]);
    for (int i = 0; i + 2 < n; ++i) {
        double e[3];
        for (int c = 0; c < 3; ++c) e[c] = q[i + 2][c] - 2.0 * q[i + 1][c] + q[i][c];
        second = std::max(second, std::hypot(e[0], e[1], e[2]));
    }
    if (length == 0.0) return 0.0;
    return d * (d - 1) * second / std::sqrt(length);
}

Grid subdivision_grid(double ru, double rv, double f) {
    const double mu = std::ceil(ru * f + 1.0), mv = std::ceil(rv * f + 1.0);
    if (mu * mv > 8192.0) {
        const double scale = std::sqrt(8192.0 / (mu * mv));
        ru *= scale;
        rv *= scale;
    }
    Grid g;
    g.columns = static_cast<int>(std::ceil(ru * f)) + 1;
    g.rows = static_cast<int>(std::ceil(rv * f)) + 1;
    return g;
}

}  // namespace vorn::geo

namespace vorn::geo {

void span_bezier(const double* t, int k, const double* p, int stride, int span, double a, double b,
                 double* out) {
    const int d = k - 1;
    double local[64 * 4];
    for (int j = 0; j <= d; ++j) {
        // Blossom at (a repeated d - j times, b repeated j times) over the span's k points.
        for (int i = 0; i <= d; ++i)
            for (int c = 0; c < 4; ++c) local[4 * i + c] = p[(span - d + i) * stride + c];
        for (int r = 1; r <= d; ++r) {
            const double x = r <= d - j ? a : b;
            for (int i = d; i >= r; --i) {
                const int g = span - d + i;  // global index of local point i
                const double den = t[g + k - r] - t[g];
                const double alpha = den != 0.0 ? (x - t[g]) / den : 0.0;
                for (int c = 0; c < 4; ++c)
                    local[4 * i + c] = (1.0 - alpha) * local[4 * (i - 1) + c] + alpha * local[4 * i + c];
            }
        }
        for (int c = 0; c < 4; ++c) out[4 * j + c] = local[4 * d + c];
    }
}

namespace {

// The spans of one direction that meet [a, b]: start knot index and the clipped interval.
struct Span {
    int index;
    double lo, hi;
};

std::vector<Span> spans_in(const double* t, int n, int k, double a, double b) {
    std::vector<Span> out;
    if (!(a < b)) return out;
    for (int i = k - 1; i <= n - k - 1; ++i) {
        if (!(t[i] < t[i + 1])) continue;
        if (t[i + 1] <= a || t[i] >= b) continue;
        out.push_back({i, std::max(a, t[i]), std::min(b, t[i + 1])});
    }
    return out;
}

}  // namespace

int extract_bezier_patches(int ku, const double* u, int nu, int kv, const double* v, int nv, const double* pw,
                           double ua, double ub, double va, double vb, std::vector<double>& points,
                           std::vector<NurbsBezierPatch>& patches) {
    patches.clear();
    points.clear();
    const std::vector<Span> su = spans_in(u, nu, ku, ua, ub);
    const std::vector<Span> sv = spans_in(v, nv, kv, va, vb);
    if (su.empty() || sv.empty()) return 0;
    const int cols = nu - ku, rows = nv - kv;
    // u pass: every row of the net into Bezier segments, rows stay apart.
    const int width = static_cast<int>(su.size()) * ku;
    std::vector<double> upass(static_cast<size_t>(width) * rows * 4);
    for (int r = 0; r < rows; ++r)
        for (size_t s = 0; s < su.size(); ++s)
            span_bezier(u, ku, pw + 4 * r * cols, 4, su[s].index, su[s].lo, su[s].hi,
                        &upass[4 * (static_cast<size_t>(r) * width + s * ku)]);
    // v pass: every column of the result, stored per patch.
    const size_t per_patch = static_cast<size_t>(ku) * kv * 4;
    points.assign(su.size() * sv.size() * per_patch, 0.0);
    std::vector<double> column(static_cast<size_t>(kv) * 4);
    for (size_t pu = 0; pu < su.size(); ++pu)
        for (size_t pv = 0; pv < sv.size(); ++pv) {
            double* dst = &points[(pu * sv.size() + pv) * per_patch];
            for (int i = 0; i < ku; ++i) {
                span_bezier(v, kv, &upass[4 * (pu * ku + i)], 4 * width, sv[pv].index, sv[pv].lo, sv[pv].hi,
                            column.data());
                for (int j = 0; j < kv; ++j)
                    for (int c = 0; c < 4; ++c) dst[4 * (j * ku + i) + c] = column[4 * j + c];
            }
        }
    for (size_t pu = 0; pu < su.size(); ++pu)
        for (size_t pv = 0; pv < sv.size(); ++pv) {
            NurbsBezierPatch b;
            b.uorder = ku;
            b.vorder = kv;
            b.points = &points[(pu * sv.size() + pv) * per_patch];
            b.u_lo = su[pu].lo;
            b.u_hi = su[pu].hi;
            b.v_lo = sv[pv].lo;
            b.v_hi = sv[pv].hi;
            b.first_u = pu == 0;
            b.first_v = pv == 0;
            for (int q = 0; q < ku * kv; ++q) b.min_w = std::min(b.min_w, std::fabs(b.points[4 * q + 3]));
            patches.push_back(b);
        }
    return static_cast<int>(patches.size());
}

}  // namespace vorn::geo

namespace vorn::geo {

void patch_curvature(const NurbsBezierPatch& patch, double& ru, double& rv) {
    const int a = patch.uorder, b = patch.vorder;
    ru = rv = 0.0;
    for (int j = 0; j < b; ++j) ru = std::max(ru, curve_curvature(patch.points + 4 * j * a, a, 4));
    for (int i = 0; i < a; ++i) rv = std::max(rv, curve_curvature(patch.points + 4 * i, b, 4 * a));
}

void sub_patch_net(const NurbsBezierPatch& patch, double s0, double t0, double s1, double t1, double* net,
                   double box[6]) {
    const int a = patch.uorder, b = patch.vorder;
    std::copy(patch.points, patch.points + 4 * a * b, net);
    for (int j = 0; j < b; ++j) {
        casteljau_split(net + 4 * j * a, a, 4, s1, false);
        if (s1 > 0.0) casteljau_split(net + 4 * j * a, a, 4, s0 / s1, true);
    }
    for (int i = 0; i < a; ++i) {
        casteljau_split(net + 4 * i, b, 4 * a, t1, false);
        if (t1 > 0.0) casteljau_split(net + 4 * i, b, 4 * a, t0 / t1, true);
    }
    box[0] = box[1] = box[2] = 1e20;
    box[3] = box[4] = box[5] = -1e20;
    for (int q = 0; q < a * b; ++q) {
        double x[3];
        dehomogenise(net + 4 * q, x);
        for (int c = 0; c < 3; ++c) {
            box[c] = std::min(box[c], x[c]);
            box[c + 3] = std::max(box[c + 3], x[c]);
        }
    }
}

void subdivide_patch(const NurbsBezierPatch& patch, double f, std::vector<NurbsSubPatch>& out,
                     const NurbsTrimSet* trim) {
    // The class of the whole patch: trimmed away, kept, or crossing a loop.
    int whole = 1;
    if (trim && !trim->loops.empty()) {
        double lo[2] = {patch.u_lo, patch.v_lo}, hi[2] = {patch.u_hi, patch.v_hi};
        whole = classify_rectangle(*trim, lo, hi);
        if (whole == 4) return;
    }
    double ru = 0.0, rv = 0.0;
    patch_curvature(patch, ru, rv);
    const Grid g = subdivision_grid(ru, rv, f);
    std::vector<double> net(static_cast<size_t>(4) * patch.uorder * patch.vorder);
    for (int i = 0; i < g.columns; ++i)
        for (int j = 0; j < g.rows; ++j) {
            NurbsSubPatch p;
            p.s0 = static_cast<double>(i) / g.columns;
            p.s1 = static_cast<double>(i + 1) / g.columns;
            p.t0 = static_cast<double>(j) / g.rows;
            p.t1 = static_cast<double>(j + 1) / g.rows;
            p.patch = &patch;
            p.kept = 1;
            if (whole != 1) {
                const double du = patch.u_hi - patch.u_lo, dv = patch.v_hi - patch.v_lo;
                double lo[2] = {patch.u_lo + du * p.s0, patch.v_lo + dv * p.t0};
                double hi[2] = {patch.u_lo + du * p.s1, patch.v_lo + dv * p.t1};
                const int c = classify_rectangle(*trim, lo, hi);
                if (c == 4) continue;
                p.kept = c == 1 ? 1 : 0;
            }
            sub_patch_net(patch, p.s0, p.t0, p.s1, p.t1, net.data(), p.box);
            double reach[6];
            sub_patch_net(patch, p.s0 - kEdgeReach, p.t0 - kEdgeReach, p.s1 + kEdgeReach, p.t1 + kEdgeReach,
                          net.data(), reach);
            p.margin = 0.0;
            for (int c = 0; c < 3; ++c)
                p.margin = std::max({p.margin, p.box[c] - reach[c], reach[c + 3] - p.box[c + 3]});
            out.push_back(p);
        }
}

}  // namespace vorn::geo

namespace vorn::geo {

namespace {

// One direction of the rule: x within [lo, hi] of a sub-patch whose low edge is shared or not.
bool takes(double x, double lo, double hi, bool surface_edge) {
    return x <= hi + kEdgeBand && (surface_edge ? x >= lo - kEdgeBand : x > lo + kEdgeBand);
}

}  // namespace

bool sub_patch_owns(const NurbsSubPatch& sub, double s, double t) {
    const NurbsBezierPatch& b = *sub.patch;
    return takes(s, sub.s0, sub.s1, sub.s0 == 0.0 && b.first_u) &&
           takes(t, sub.t0, sub.t1, sub.t0 == 0.0 && b.first_v);
}

void sub_patch_reach_box(const NurbsSubPatch& sub, double lo[3], double hi[3]) {
    const double* b = sub.box;
    const double pad =
        std::max(sub.margin, 0.0) + 1e-7 * std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2], 1e-9});
    for (int c = 0; c < 3; ++c) {
        lo[c] = b[c] - pad;
        hi[c] = b[c + 3] + pad;
    }
}

}  // namespace vorn::geo
