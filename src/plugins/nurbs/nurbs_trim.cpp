#include "nurbs_trim.h"

#include <algorithm>
#include <cmath>

#include "nurbs_solvers.h"

namespace vorn::geo {
namespace {

constexpr double kGolden = 0.61803398875;
constexpr double kDrop = 1e-7;    // coefficients below this are dropped from the top
constexpr double kSlope = 1e-10;  // crossings with a smaller |f'| are tangential
constexpr int kMaxDegree = 11;

double horner(const double* f, int n, double t) {
    double r = 0.0;
    for (int i = n; i >= 0; --i) r = r * t + f[i];
    return r;
}

double horner_derivative(const double* f, int n, double t) {
    double r = 0.0;
    for (int i = n; i >= 1; --i) r = r * t + i * f[i];
    return r;
}

double binomial(int n, int k) {
    if (k < 0 || k > n) return 0.0;
    double r = 1.0;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

// Roots of the monic cubic t^3 + a t^2 + b t + c; the count.
int cubic_roots(double a, double b, double c, double* out) {
    const double q = (a * a - 3.0 * b) / 9.0;
    const double r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double q3 = q * q * q;
    if (r * r < q3) {
        const double theta = std::acos(std::clamp(r / std::sqrt(q3), -1.0, 1.0));
        const double m = -2.0 * std::sqrt(q);
        out[0] = m * std::cos(theta / 3.0) - a / 3.0;
        out[1] = m * std::cos((theta + 2.0 * M_PI) / 3.0) - a / 3.0;
        out[2] = m * std::cos((theta + 4.0 * M_PI) / 3.0) - a / 3.0;
        return 3;
    }
    const double s = -std::copysign(std::cbrt(std::fabs(r) + std::sqrt(r * r - q3)), r);
    const double t = s != 0.0 ? q / s : 0.0;
    out[0] = s + t - a / 3.0;
    return 1;
}

// A polynomial of the Sturm sequence, ascending coefficients.
struct Poly {
    double c[kMaxDegree + 1] = {};
    int n = 0;
};

void normalise(Poly& p) {
    const double lead = std::fabs(p.c[p.n]);
    if (lead > 0.0)
        for (int i = 0; i <= p.n; ++i) p.c[i] /= lead;
}

int sign_changes(const Poly* seq, int count, double x) {
    int changes = 0;
    bool have = false, last = false;
    for (int k = 0; k < count; ++k) {
        const bool positive = horner(seq[k].c, seq[k].n, x) > 0.0;
        if (have && positive != last) ++changes;
        last = positive;
        have = true;
    }
    return changes;
}

double newton_bisect(double l, double r, const Poly& p, double tol) {
    const double fl = horner(p.c, p.n, l), fr = horner(p.c, p.n, r);
    if (fl == 0.0) return l;
    if (fr == 0.0) return r;
    const bool low_positive = fl > 0.0;
    double x = 0.5 * (l + r);
    double step_old = r - l, step = step_old;
    double f = horner(p.c, p.n, x), df = horner_derivative(p.c, p.n, x);
    for (int it = 0; it < 25; ++it) {
        if (f == 0.0) return x;
        // The bracket narrows by the sign at x.
        if ((f > 0.0) == low_positive)
            l = x;
        else
            r = x;
        const double prev = x;
        const double newton = df != 0.0 ? x - f / df : l - 1.0;
        if (newton > l && newton < r && std::fabs(2.0 * f) < std::fabs(step_old * df)) {
            step_old = step;
            step = x - newton;
            x = newton;
        } else {
            step_old = step;
            step = 0.5 * (r - l);
            x = l + step;
        }
        if (std::fabs(step) < tol || x == prev) return x;
        f = horner(p.c, p.n, x);
        df = horner_derivative(p.c, p.n, x);
    }
    return x;
}

}  // namespace

int sturm_roots(const double* f, int n, double* roots, double abs_tol, double rel_tol) {
    if (n < 1 || n > kMaxDegree) return 0;
    Poly seq[kMaxDegree + 2];
    int count = 0;
    seq[0].n = n;
    for (int i = 0; i <= n; ++i) seq[0].c[i] = f[i];
    normalise(seq[0]);
    seq[1].n = n - 1;
    for (int i = 1; i <= n; ++i) seq[1].c[i - 1] = i * seq[0].c[i];
    normalise(seq[1]);
    count = 2;
    while (seq[count - 1].n > 0 && count < kMaxDegree + 2) {
        // Remainder of seq[count - 2] by seq[count - 1], negated.
        Poly rem = seq[count - 2];
        const Poly& d = seq[count - 1];
        for (int k = rem.n - d.n; k >= 0; --k) {
            const double q = rem.c[k + d.n] / d.c[d.n];
            for (int j = 0; j <= d.n; ++j) rem.c[k + j] -= q * d.c[j];
        }
        int m = d.n - 1;
        while (m >= 0 && std::fabs(rem.c[m]) < kDrop) --m;
        if (m < 0) break;  // a common factor: the sequence ends here
        Poly next;
        next.n = m;
        for (int i = 0; i <= m; ++i) next.c[i] = -rem.c[i];
        normalise(next);
        seq[count++] = next;
    }
    struct Interval {
        double l, r;
        int sl, sr;
    };
    Interval stack[64];
    int top = 0;
    stack[top++] = {0.0, 1.0, sign_changes(seq, count, 0.0), sign_changes(seq, count, 1.0)};
    int found = 0;
    const double narrow = rel_tol * (0.0 + 1.0) + abs_tol;
    while (top > 0) {
        const Interval iv = stack[--top];
        const int k = iv.sl - iv.sr;
        if (k <= 0) continue;
        if (k == 1) {
            if (found >= n) break;
            roots[found++] = newton_bisect(iv.l, iv.r, seq[0],
                                           (std::fabs(iv.l) + std::fabs(iv.r)) * rel_tol * 0.5 + abs_tol);
            continue;
        }
        if (iv.r - iv.l >= narrow) {
            if (top + 2 > 64) break;
            const double mid = 0.5 * (iv.l + iv.r);
            const int sm = sign_changes(seq, count, mid);
            stack[top++] = {mid, iv.r, sm, iv.sr};
            stack[top++] = {iv.l, mid, iv.sl, sm};
        } else {
            const double mid = 0.5 * (iv.l + iv.r);
            for (int j = 0; j < k; ++j) {
                if (found >= n) break;
                roots[found++] = mid;
            }
        }
    }
    return found;
}

TrimRay trim_ray(double u, double v, bool along_u, double tmin, double tmax) {
    TrimRay r;
    r.u = u;
    r.v = v;
    r.horizontal = along_u;
    if (along_u) {
        r.du = 1.0, r.dv = 0.0;
        r.a = 0.0, r.b = 1.0, r.c = -v;
    } else {
        r.du = 0.0, r.dv = 1.0;
        r.a = 1.0, r.b = 0.0, r.c = -u;
    }
    r.tmin = tmin;
    r.tmax = tmax;
    return r;
}

void NurbsTrimLoop::point(double x, double& u, double& v, double* du, double* dv) const {
    u = v = 0.0;
    if (du) *du = 0.0;
    if (dv) *dv = 0.0;
    const int64_t s = segments();
    if (s == 0) return;
    const int64_t i = std::clamp<int64_t>(static_cast<int64_t>(std::floor(x)), 0, s - 1);
    const double t = x - static_cast<double>(i);
    const int m = orders[static_cast<size_t>(i)];
    const double* c = coefficients.data() + 3 * first[static_cast<size_t>(i)];
    double p[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    for (int k = m - 1; k >= 0; --k)
        for (int q = 0; q < 3; ++q) {
            d[q] = d[q] * t + p[q];
            p[q] = p[q] * t + c[3 * k + q];
        }
    if (p[2] == 0.0) return;
    u = p[0] / p[2];
    v = p[1] / p[2];
    if (du) *du = (d[0] * p[2] - p[0] * d[2]) / (p[2] * p[2]);
    if (dv) *dv = (d[1] * p[2] - p[1] * d[2]) / (p[2] * p[2]);
}

void build_trim_loop(NurbsTrimLoop& loop, int edges, const int32_t* order, const int32_t* nknots,
                     const double* emin, const double* emax, const double* knots, const double* uvw) {
    loop.orders.clear();
    loop.first.clear();
    loop.vrange.clear();
    loop.coefficients.clear();
    loop.box[0] = loop.box[1] = 1e20;
    loop.box[2] = loop.box[3] = -1e20;
    // Counts first, in 64 bits, so the tables are sized once.
    int64_t segments = 0, triples = 0;
    {
        const double* t = knots;
        for (int e = 0; e < edges; ++e) {
            const int k = order[e], n = nknots[e];
            for (int i = k - 1; i <= n - k - 1; ++i)
                if (t[i] < t[i + 1] && t[i + 1] > emin[e] && t[i] < emax[e]) {
                    ++segments;
                    triples += k;
                }
            t += n;
        }
    }
    loop.orders.reserve(static_cast<size_t>(segments));
    loop.first.reserve(static_cast<size_t>(segments));
    loop.vrange.reserve(static_cast<size_t>(2 * segments));
    loop.coefficients.reserve(static_cast<size_t>(3 * triples));
    std::vector<double> net, bez;
    std::vector<double> matrix;  // power-basis conversion of the current degree
    int matrix_order = 0;
    const double* t = knots;
    const double* points = uvw;
    for (int e = 0; e < edges; ++e) {
        const int k = order[e], n = nknots[e], d = k - 1;
        net.assign(static_cast<size_t>(4) * (n - k), 0.0);
        for (int i = 0; i < n - k; ++i)
            for (int q = 0; q < 3; ++q) net[4 * i + q] = points[3 * i + q];
        bez.assign(static_cast<size_t>(4) * k, 0.0);
        if (matrix_order != k) {
            matrix.assign(static_cast<size_t>(k) * k, 0.0);
            for (int r = 0; r <= d; ++r)
                for (int l = 0; l <= r; ++l)
                    matrix[r * k + l] =
                        (((r + l) & 1) ? -1.0 : 1.0) * binomial(d, l) * binomial(d - l, r - l);
            matrix_order = k;
        }
        for (int i = k - 1; i <= n - k - 1; ++i) {
            if (!(t[i] < t[i + 1] && t[i + 1] > emin[e] && t[i] < emax[e])) continue;
            const double a = std::max(emin[e], t[i]), b = std::min(emax[e], t[i + 1]);
            span_bezier(t, k, net.data(), 4, i, a, b, bez.data());
            double vlo = 1e20, vhi = -1e20;
            for (int j = 0; j < k; ++j) {
                const double w = bez[4 * j + 2];
                const double pu = w != 0.0 ? bez[4 * j] / w : 0.0, pv = w != 0.0 ? bez[4 * j + 1] / w : 0.0;
                vlo = std::min(vlo, pv);
                vhi = std::max(vhi, pv);
                loop.box[0] = std::min(loop.box[0], pu);
                loop.box[1] = std::min(loop.box[1], pv);
                loop.box[2] = std::max(loop.box[2], pu);
                loop.box[3] = std::max(loop.box[3], pv);
            }
            loop.orders.push_back(k);
            loop.first.push_back(static_cast<int64_t>(loop.coefficients.size() / 3));
            loop.vrange.push_back(vlo);
            loop.vrange.push_back(vhi);
            for (int r = 0; r <= d; ++r)
                for (int q = 0; q < 3; ++q) {
                    double s = 0.0;
                    for (int l = 0; l <= r; ++l) s += matrix[r * k + l] * bez[4 * l + q];
                    loop.coefficients.push_back(s);
                }
        }
        t += n;
        points += 3 * (n - k);
    }
}

void segment_crossings(const NurbsTrimLoop& loop, int64_t segment, TrimRay& ray) {
    const int m = loop.orders[static_cast<size_t>(segment)];
    if (m < 2 || m > kMaxDegree + 1) return;
    const double* c = loop.coefficients.data() + 3 * loop.first[static_cast<size_t>(segment)];
    double f[kMaxDegree + 1];
    bool all_pos = true, all_neg = true;
    for (int i = 0; i < m; ++i) {
        f[i] = ray.a * c[3 * i] + ray.b * c[3 * i + 1] + ray.c * c[3 * i + 2];
        // A segment that starts on the line and leaves it is tested: its root at 0 is a crossing.
        if (!(f[i] > 0.0)) all_pos = false;
        if (!(f[i] < 0.0)) all_neg = false;
    }
    if (all_pos || all_neg) return;
    int n = m - 1;
    while (n > 0 && std::fabs(f[n]) < kDrop) f[n--] = 0.0;
    double roots[kMaxDegree];
    int count = 0;
    if (n == 1) {
        roots[count++] = -f[0] / f[1];
    } else if (n == 2) {
        const double disc = f[1] * f[1] - 4.0 * f[0] * f[2];
        if (disc >= 0.0) {
            const double q = -(f[1] + (f[1] >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc)) / 2.0;
            roots[count++] = q / f[2];
            if (q != 0.0) roots[count++] = f[0] / q;
        }
    } else if (n == 3) {
        const bool pos = f[0] > 0 && f[1] > 0 && f[2] > 0 && f[3] > 0;
        const bool neg = f[0] < 0 && f[1] < 0 && f[2] < 0 && f[3] < 0;
        if (!pos && !neg) count = cubic_roots(f[2] / f[3], f[1] / f[3], f[0] / f[3], roots);
    } else if (n >= 4) {
        const double tol = static_cast<double>(1e-10f);
        count = sturm_roots(f, n, roots, tol, tol);
    }
    for (int r = 0; r < count; ++r) {
        const double t = roots[r];
        if (!(t >= 0.0 && t < 1.0)) continue;
        if (!(std::fabs(horner_derivative(f, n, t)) > kSlope)) continue;
        double p[3] = {0, 0, 0};
        for (int k = m - 1; k >= 0; --k)
            for (int q = 0; q < 3; ++q) p[q] = p[q] * t + c[3 * k + q];
        const double factor = p[2] != 0.0 ? 1.0 / p[2] : 0.0;
        const double h = (p[0] * factor - ray.u) * ray.du + (p[1] * factor - ray.v) * ray.dv;
        if (ray.tmin < h && h < ray.tmax) {
            ++ray.crossings;
            if (h < ray.nearest) ray.nearest = h;
        }
    }
}

bool count_crossings(const NurbsTrimLoop& loop, TrimRay& ray) {
    const int64_t before = ray.crossings;
    const double nearest = ray.nearest;
    const int64_t s = loop.segments();
    for (int64_t i = 0; i < s; ++i) {
        if (ray.horizontal) {
            const double lo = loop.vrange[static_cast<size_t>(2 * i)],
                         hi = loop.vrange[static_cast<size_t>(2 * i + 1)];
            if (ray.v < lo || ray.v > hi) continue;
        }
        segment_crossings(loop, i, ray);
    }
    const int64_t added = ray.crossings - before;
    if (added & 1) {
        if (ray.nearest < nearest) ray.nearest_loop = &loop;
    } else {
        ray.nearest = nearest;
    }
    return added > 0;
}

uint8_t classify_point(const NurbsTrimSet& set, double u, double v) {
    TrimRay ray = trim_ray(u, v, true, 0.0, 1e20);
    for (const NurbsTrimLoop& loop : set.loops)
        if (u >= loop.box[0] && u <= loop.box[2] && v >= loop.box[1] && v <= loop.box[3])
            count_crossings(loop, ray);
    return ray.nearest_loop ? ray.nearest_loop->keep : set.outside;
}

int loop_against_rectangle(const NurbsTrimLoop& loop, const double lo[2], const double hi[2]) {
    if (loop.segments() == 0) return 0;
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    TrimRay edges[4] = {trim_ray(lo[0], lo[1], true, 0.0, w), trim_ray(lo[0], hi[1], true, 0.0, w),
                        trim_ray(lo[0], lo[1], false, 0.0, h), trim_ray(hi[0], lo[1], false, 0.0, h)};
    for (TrimRay& r : edges)
        if (count_crossings(loop, r)) return 3;
    TrimRay probe = trim_ray(lo[0] + 1e-5, lo[1] + kGolden * h, true, 0.0, 1e20);
    count_crossings(loop, probe);
    const bool odd = probe.crossings & 1;
    double pu = 0.0, pv = 0.0;
    loop.point(kGolden, pu, pv);
    const bool inside = pu >= lo[0] && pu <= hi[0] && pv >= lo[1] && pv <= hi[1];
    if (odd) return inside ? 3 : 1;
    return inside ? 2 : 4;
}

int classify_rectangle(const NurbsTrimSet& set, double lo[2], double hi[2]) {
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    lo[0] -= 0.001 * w;
    hi[0] += 0.001 * w;
    lo[1] -= 0.001 * h;
    hi[1] += 0.001 * h;
    for (const NurbsTrimLoop& loop : set.loops) {
        const int r = loop_against_rectangle(loop, lo, hi);
        if (r == 2 || r == 3) return 3;
    }
    const uint8_t kept =
        classify_point(set, lo[0] + kGolden * (hi[0] - lo[0]), lo[1] + 0.38196601124999996 * (hi[1] - lo[1]));
    return kept ? 1 : 4;
}

namespace {

// Whether loop `in` encloses points of `of` taken just beside each of its segments (on the
// kept side); `all` tells whether every point was enclosed.
bool beside_points_inside(const NurbsTrimLoop& of, const NurbsTrimLoop& in) {
    for (int64_t i = 0; i < of.segments(); ++i) {
        double u = 0, v = 0, du = 0, dv = 0;
        of.point(static_cast<double>(i) + kGolden, u, v, &du, &dv);
        double nu = -dv, nv = du;  // left normal
        if (!of.keep) nu = dv, nv = -du;
        const double len = std::sqrt(nu * nu + nv * nv);
        if (len > 0.0) u += 1e-5 * nu / len, v += 1e-5 * nv / len;
        TrimRay ray = trim_ray(u, v, true, 0.0, 1e20);
        count_crossings(in, ray);
        if (!(ray.crossings & 1)) return false;
    }
    return true;
}

}  // namespace

int loop_against_loop(const NurbsTrimLoop& a, const NurbsTrimLoop& b) {
    const bool a_in_b = beside_points_inside(a, b);
    const bool b_in_a = beside_points_inside(b, a);
    if (!b_in_a) return a_in_b ? 2 : 4;
    return a_in_b ? 0 : 1;
}

void trim_setup(NurbsTrimSet& set) {
    if (set.loops.empty()) {
        set.outside = 1;
        return;
    }
    const NurbsTrimLoop* outer = &set.loops[0];
    for (size_t i = 1; i < set.loops.size(); ++i)
        if (loop_against_loop(*outer, set.loops[i]) == 2) outer = &set.loops[i];
    set.outside = outer->keep ? 0 : 1;
}

}  // namespace vorn::geo
