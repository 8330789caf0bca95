#pragma once
// Transform helpers shared by the animation code and the renderers: the product written in
// column-vector order, quaternions, and the polar decomposition of a transform into stretch,
// rotation and translation with its interpolation.
//
// vornMatrix's operator* applies its left factor first (points are row vectors). Formulas written
// for column vectors read the other way round (T * R * S applies S first); column_product keeps
// them in that order so they can be written down as they read.

#include <algorithm>
#include <cmath>

#include "vorn/matrix.h"
#include "vorn/vector.h"

// a * b in column-vector reading: b acts first, then a.
inline vornMatrix column_product(const vornMatrix& a, const vornMatrix& b) {
    return b * a;
}
inline vornMatrix column_product(const vornMatrix& a, const vornMatrix& b, const vornMatrix& c) {
    return c * b * a;
}

// A quaternion (w, x, y, z).
struct vornQuat {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

// The rotation matrix of q (any length; a zero quaternion, or one that is not a number, leaves
// the diagonal of the identity).
inline vornMatrix quat_to_matrix(const vornQuat& q) {
    const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const double f = n > 0.0 ? 2.0 / n : 0.0;
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    vornMatrix m;
    m.e[0] = 1.0 - f * (y * y + z * z);
    m.e[1] = f * (x * y - w * z);
    m.e[2] = f * (x * z + w * y);
    m.e[4] = f * (x * y + w * z);
    m.e[5] = 1.0 - f * (x * x + z * z);
    m.e[6] = f * (y * z - w * x);
    m.e[8] = f * (x * z - w * y);
    m.e[9] = f * (y * z + w * x);
    m.e[10] = 1.0 - f * (x * x + y * y);
    return m;
}

// The quaternion of a rotation matrix; quat_to_matrix gives the matrix back.
inline vornQuat matrix_to_quat(const vornMatrix& r) {
    const double* m = r.e;
    vornQuat q;
    const double t = m[0] + m[5] + m[10];
    if (t > 0.0) {
        const double s = 0.5 / std::sqrt(t + 1.0);
        q.w = 0.25 / s;
        q.x = (m[9] - m[6]) * s;
        q.y = (m[2] - m[8]) * s;
        q.z = (m[4] - m[1]) * s;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        const double a = std::sqrt(m[0] + 1.0 - m[5] - m[10]);
        const double s = 0.5 / a;
        q.x = a / 2.0;
        q.w = (m[9] - m[6]) * s;
        q.y = (m[4] + m[1]) * s;
        q.z = (m[8] + m[2]) * s;
    } else if (m[5] > m[10]) {
        const double a = std::sqrt(m[5] + 1.0 - m[0] - m[10]);
        const double s = 0.5 / a;
        q.y = a / 2.0;
        q.w = (m[2] - m[8]) * s;
        q.x = (m[4] + m[1]) * s;
        q.z = (m[9] + m[6]) * s;
    } else {
        const double a = std::sqrt(m[10] + 1.0 - m[0] - m[5]);
        const double s = 0.5 / a;
        q.z = a / 2.0;
        q.w = (m[4] - m[1]) * s;
        q.x = (m[8] + m[2]) * s;
        q.y = (m[9] + m[6]) * s;
    }
    return q;
}

// Spherical linear interpolation from q0 (w <= 0, or NaN) to q1 (w >= 1). No sign flip is made:
// a caller that wants the short way negates one quaternion first.
inline vornQuat quat_slerp(double w, const vornQuat& q0, const vornQuat& q1) {
    if (!(w > 0.0)) return q0;
    if (w >= 1.0) return q1;
    const double dot = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z;
    if (dot > 0.9995) {
        vornQuat r{q0.w + (q1.w - q0.w) * w, q0.x + (q1.x - q0.x) * w, q0.y + (q1.y - q0.y) * w,
                   q0.z + (q1.z - q0.z) * w};
        const double len = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
        return {r.w / len, r.x / len, r.y / len, r.z / len};
    }
    const double theta = std::acos(std::clamp(dot, -1.0, 1.0)) * w;
    vornQuat r{q1.w - dot * q0.w, q1.x - dot * q0.x, q1.y - dot * q0.y, q1.z - dot * q0.z};
    const double len = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
    if (!(len > 0.0)) return q0;  // q1 = -q0: no plane to turn in
    const double c = std::cos(theta), s = std::sin(theta) / len;
    return {q0.w * c + r.w * s, q0.x * c + r.x * s, q0.y * c + r.y * s, q0.z * c + r.z * s};
}

// A transform split into a stretch (acting first), a rotation and a translation (acting last).
struct MatrixDecomposition {
    vornMatrix stretch;
    vornQuat rotation;
    vornVector translation;

    MatrixDecomposition() = default;

    // Polar decomposition: the rotation is the limit of Q <- (Q + Q^-T) / 2 from the transform
    // without its translation. A transform for which that does not settle within 100 steps (or a
    // singular one) keeps the identity rotation and stretch.
    explicit MatrixDecomposition(const vornMatrix& m) {
        translation = {m.e[12], m.e[13], m.e[14]};
        vornMatrix linear = m;
        linear.e[12] = linear.e[13] = linear.e[14] = 0.0;
        vornMatrix q = linear;
        bool converged = false;
        for (int step = 0; step < 100; ++step) {
            vornMatrix inv_t = q;
            if (!inv_t.invert()) break;
            inv_t.transpose();
            vornMatrix next;
            double change = 0.0, largest = 0.0;
            for (int k = 0; k < 16; ++k) {
                next.e[k] = 0.5 * (q.e[k] + inv_t.e[k]);
                change = std::max(change, std::fabs(next.e[k] - q.e[k]));
                largest = std::max(largest, std::fabs(next.e[k]));
            }
            q = next;
            if (change <= 1e-6 * largest + 1e-6) {
                converged = true;
                break;
            }
        }
        if (!converged) return;
        vornMatrix r_inv = q;
        if (!r_inv.invert()) return;
        vornMatrix s = column_product(r_inv, linear);
        if (q.det4x4() < 0.0) {
            // R D and D S with D = diag(1, 1, -1, 1): the product stays the transform.
            for (int k = 8; k < 11; ++k) q.e[k] = -q.e[k];
            for (int c = 0; c < 4; ++c) s.e[4 * c + 2] = -s.e[4 * c + 2];
        }
        stretch = s;
        rotation = matrix_to_quat(q);
    }

    // T * R * S: the stretch acts first, then the rotation, then the translation.
    vornMatrix compose() const {
        vornMatrix t;
        t.e[12] = translation.x;
        t.e[13] = translation.y;
        t.e[14] = translation.z;
        return column_product(t, quat_to_matrix(rotation), stretch);
    }

    vornVector scale() const { return {stretch.e[0], stretch.e[5], stretch.e[10]}; }

    // Stretch and translation linearly, the rotation by slerp; w is clamped to [0, 1] (NaN gives 0).
    static MatrixDecomposition interpolate(double w, const MatrixDecomposition& start,
                                           const MatrixDecomposition& end) {
        if (!(w > 0.0)) w = 0.0;
        if (w > 1.0) w = 1.0;
        MatrixDecomposition r;
        for (int k = 0; k < 16; ++k)
            r.stretch.e[k] = start.stretch.e[k] + (end.stretch.e[k] - start.stretch.e[k]) * w;
        r.translation = start.translation + (end.translation - start.translation) * w;
        r.rotation = quat_slerp(w, start.rotation, end.rotation);
        return r;
    }
};
