#include "nurbs_patch.h"

#include <algorithm>
#include <cmath>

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
