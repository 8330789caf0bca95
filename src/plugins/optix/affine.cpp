#include "affine.h"

#include <cmath>

#include "mapping/texture_space.h"

namespace vorn::optix {

AffineDecomposition decomposeAffine(const vornMatrix& M) {
    AffineDecomposition d;
    vornMatrix L = M;
    vornMatrix Q;
    // The same polar iteration as the texture mappings use (100 steps, tolerances 1e-6); its
    // translation is the one of M. On failure both factors are the identity.
    vorn::tex::polarDecompose(L, d.S, Q, d.t, false);
    d.q = quaternionFromRotation(Q);
    return d;
}

vornMatrix& AffineDecomposition::removeStretch(vornMatrix& out) {
    out = S;
    out.invert();  // leaves a singular stretch as it is
    vornVector moved;
    out.transform_dir(t, moved);
    t = moved;
    S.make_identity();
    return out;
}

vornMatrix& AffineDecomposition::compose(vornMatrix& out) const {
    vornMatrix R;
    rotationFromQuaternion(q, R);
    out = S * R;
    out.translate(t);
    return out;
}

Quaternion quaternionFromRotation(const vornMatrix& M) {
    const double* e = M.e;
    const double tr = e[0] + e[5] + e[10];
    Quaternion q;
    if (tr > 0.0) {
        const double r = 0.5 / std::sqrt(tr + 1.0);
        q.w = 0.25 / r;
        q.x = (e[9] - e[6]) * r;
        q.y = (e[2] - e[8]) * r;
        q.z = (e[4] - e[1]) * r;
    } else if (e[0] > e[5] && e[0] > e[10]) {
        const double s = std::sqrt(1.0 + e[0] - e[5] - e[10]), r = 0.5 / s;
        q.x = 0.5 * s;
        q.w = (e[9] - e[6]) * r;
        q.y = (e[4] + e[1]) * r;
        q.z = (e[8] + e[2]) * r;
    } else if (e[5] > e[10]) {
        const double s = std::sqrt(1.0 + e[5] - e[0] - e[10]), r = 0.5 / s;
        q.y = 0.5 * s;
        q.w = (e[2] - e[8]) * r;
        q.x = (e[4] + e[1]) * r;
        q.z = (e[9] + e[6]) * r;
    } else {
        const double s = std::sqrt(1.0 + e[10] - e[0] - e[5]), r = 0.5 / s;
        q.z = 0.5 * s;
        q.w = (e[4] - e[1]) * r;
        q.x = (e[8] + e[2]) * r;
        q.y = (e[9] + e[6]) * r;
    }
    return q;
}

vornMatrix& rotationFromQuaternion(const Quaternion& q, vornMatrix& out) {
    out.make_identity();
    const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const double f = n > 0.0 ? 2.0 / n : 0.0;  // 0 for the zero quaternion and for NaN
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    out.e[0] = 1.0 - f * (y * y + z * z);
    out.e[1] = f * (x * y - w * z);
    out.e[2] = f * (x * z + w * y);
    out.e[4] = f * (x * y + w * z);
    out.e[5] = 1.0 - f * (x * x + z * z);
    out.e[6] = f * (y * z - w * x);
    out.e[8] = f * (x * z - w * y);
    out.e[9] = f * (y * z + w * x);
    out.e[10] = 1.0 - f * (x * x + y * y);
    return out;
}

vornMatrix axesMatrix(const vornVector& a, const vornVector& b, const vornVector& c) {
    vornMatrix m;
    m.e[0] = a.x, m.e[4] = a.y, m.e[8] = a.z;
    m.e[1] = b.x, m.e[5] = b.y, m.e[9] = b.z;
    m.e[2] = c.x, m.e[6] = c.y, m.e[10] = c.z;
    return m;  // e3, e7, e11 and the translation stay 0, e15 stays 1
}

vornMatrix translationMatrix(const vornVector& v) {
    vornMatrix m;
    m.translate(v);
    return m;
}

}  // namespace vorn::optix
