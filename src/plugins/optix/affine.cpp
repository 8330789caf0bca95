#include "affine.h"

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
    return matrix_to_quat(M);
}

vornMatrix& rotationFromQuaternion(const Quaternion& q, vornMatrix& out) {
    out = quat_to_matrix(q);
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
