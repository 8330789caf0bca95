#include "nurbs_solvers.h"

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
    auto accept = [&](double u, double v) {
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
    auto candidate_v = [&](double v) {
        if (!(v >= 0.0 && v <= 1.0)) return;
        const double den = (tw[0] - tw[1]) * v + (ue[0] - ue[1]);
        if (den == 0.0) return;
        const double u = ((ve[1] - ve[0]) * v + (q00[1] - q00[0])) / den;
        if (!(u >= 0.0 && u <= 1.0)) return;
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
        if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0) accept(u, v);
    }
    return found;
}

}  // namespace vorn::geo

namespace vorn::geo {

bool evaluate_patch(const NurbsBezierPatch& patch, double s, double t, NurbsHit& hit, bool second) {
    if (!(s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)) return false;
    const int a = patch.uorder, b = patch.vorder;
    if (a < 1 || b < 1 || a > 64 || b > 64) return false;
    std::vector<double> q(patch.points, patch.points + 4 * a * b);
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
