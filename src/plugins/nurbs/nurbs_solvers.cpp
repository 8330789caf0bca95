#include "nurbs_solvers.h"

#include <cmath>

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
