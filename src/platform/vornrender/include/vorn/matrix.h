#pragma once
// 4x4 matrix of doubles. Points are row vectors multiplied on the left, so the translation lives
// in e[12..14] and A*B applies A first. Read column-major, the same array is the usual
// column-vector matrix.

#include <cmath>
#include <cstdio>

#include "vorn/vector.h"

struct vornMatrix {
    double e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    vornMatrix() = default;  // the identity
    // d on the diagonal (all four elements), 0 elsewhere: vornMatrix(1.0) is the identity.
    explicit vornMatrix(double d) {
        for (int k = 0; k < 16; ++k) e[k] = (k % 5 == 0) ? d : 0.0;
    }

    double& operator[](int k) { return e[k]; }
    double operator[](int k) const { return e[k]; }
    double& at(int i, int j) { return e[4 * i + j]; }
    double at(int i, int j) const { return e[4 * i + j]; }

    void make_identity() {
        for (int k = 0; k < 16; ++k) e[k] = (k % 5 == 0) ? 1.0 : 0.0;
    }

    bool is_identity() const {
        for (int k = 0; k < 16; ++k) {
            const double id = (k % 5 == 0) ? 1.0 : 0.0;
            if (!(std::fabs(e[k] - id) < 1e-8)) return false;
        }
        return true;
    }

    vornMatrix operator*(const vornMatrix& o) const {
        vornMatrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0.0;
                for (int k = 0; k < 4; ++k) s += e[4 * i + k] * o.e[4 * k + j];
                r.e[4 * i + j] = s;
            }
        return r;
    }
    // Element-wise sum.
    vornMatrix& operator+=(const vornMatrix& o) {
        for (int k = 0; k < 16; ++k) e[k] += o.e[k];
        return *this;
    }
    bool operator==(const vornMatrix& o) const {
        for (int k = 0; k < 16; ++k)
            if (e[k] != o.e[k]) return false;
        return true;
    }

    double det4x4() const {
        // 2x2 minors of rows 2 and 3, reused by the four 3x3 cofactors of row 0.
        const double m01 = e[8] * e[13] - e[9] * e[12];
        const double m02 = e[8] * e[14] - e[10] * e[12];
        const double m03 = e[8] * e[15] - e[11] * e[12];
        const double m12 = e[9] * e[14] - e[10] * e[13];
        const double m13 = e[9] * e[15] - e[11] * e[13];
        const double m23 = e[10] * e[15] - e[11] * e[14];
        const double c0 = e[5] * m23 - e[6] * m13 + e[7] * m12;
        const double c1 = e[4] * m23 - e[6] * m03 + e[7] * m02;
        const double c2 = e[4] * m13 - e[5] * m03 + e[7] * m01;
        const double c3 = e[4] * m12 - e[5] * m02 + e[6] * m01;
        return e[0] * c0 - e[1] * c1 + e[2] * c2 - e[3] * c3;
    }

    bool invert() {
        const double d = det4x4();
        if (!(std::fabs(d) >= 1e-30)) return false;
        const double* a = e;
        double inv[16];
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        const double r = 1.0 / d;
        for (int k = 0; k < 16; ++k) e[k] = inv[k] * r;
        return true;
    }

    double largest_scale_factor() const {
        const double c0 = e[0] * e[0] + e[4] * e[4] + e[8] * e[8];
        const double c1 = e[1] * e[1] + e[5] * e[5] + e[9] * e[9];
        const double c2 = e[2] * e[2] + e[6] * e[6] + e[10] * e[10];
        double m = c0 > c1 ? c0 : c1;
        if (c2 > m) m = c2;
        return std::sqrt(m);
    }

    void rotate(const double& ax_in, const double& ay_in, const double& az_in) {
        // Copies first: an angle may refer to an element of this matrix.
        const double ax = ax_in, ay = ay_in, az = az_in;
        vornMatrix r;
        r.e[5] = std::cos(ax);
        r.e[6] = std::sin(ax);
        r.e[9] = -std::sin(ax);
        r.e[10] = std::cos(ax);
        *this = *this * r;
        r.make_identity();
        r.e[0] = std::cos(ay);
        r.e[2] = -std::sin(ay);
        r.e[8] = std::sin(ay);
        r.e[10] = std::cos(ay);
        *this = *this * r;
        r.make_identity();
        r.e[0] = std::cos(az);
        r.e[1] = std::sin(az);
        r.e[4] = -std::sin(az);
        r.e[5] = std::cos(az);
        *this = *this * r;
    }
    void rotate_deg(const double& ax, const double& ay, const double& az) {
        constexpr double k = 0.017453292519943295;
        rotate(ax * k, ay * k, az * k);
    }

    void scale(const double& sx_in, const double& sy_in, const double& sz_in) {
        const double sx = sx_in, sy = sy_in, sz = sz_in;  // a factor may refer to an element of this matrix
        for (int i = 0; i < 4; ++i) {
            e[4 * i + 0] *= sx;
            e[4 * i + 1] *= sy;
            e[4 * i + 2] *= sz;
        }
    }
    void scale(const double& s) { scale(s, s, s); }

    void translate(const double& x, const double& y, const double& z) {
        vornMatrix t;  // built before this changes, so an offset may refer to an element of this matrix
        t.e[12] = x;
        t.e[13] = y;
        t.e[14] = z;
        *this = *this * t;
    }
    void translate(const vornVector& v) { translate(v.x, v.y, v.z); }

    void transform_pos(const vornVector& in, vornVector& out) const {
        out.x = e[0] * in.x + e[4] * in.y + e[8] * in.z + e[12];
        out.y = e[1] * in.x + e[5] * in.y + e[9] * in.z + e[13];
        out.z = e[2] * in.x + e[6] * in.y + e[10] * in.z + e[14];
    }
    void transform_pos(const vornVectorf& in, vornVectorf& out) const {
        const double x = in.x, y = in.y, z = in.z;
        out.x = static_cast<float>(e[0] * x + e[4] * y + e[8] * z + e[12]);
        out.y = static_cast<float>(e[1] * x + e[5] * y + e[9] * z + e[13]);
        out.z = static_cast<float>(e[2] * x + e[6] * y + e[10] * z + e[14]);
    }
    // The homogeneous transform of (in, 1): x, y, z and w (no division).
    void transform_wpos(const vornVector& in, double out[4]) const {
        for (int j = 0; j < 4; ++j) out[j] = e[j] * in.x + e[4 + j] * in.y + e[8 + j] * in.z + e[12 + j];
    }
    void transform_dir(const vornVector& in, vornVector& out) const {
        out.x = e[0] * in.x + e[4] * in.y + e[8] * in.z;
        out.y = e[1] * in.x + e[5] * in.y + e[9] * in.z;
        out.z = e[2] * in.x + e[6] * in.y + e[10] * in.z;
    }
    void transform_dir(const vornVectorf& in, vornVectorf& out) const {
        const double x = in.x, y = in.y, z = in.z;
        out.x = static_cast<float>(e[0] * x + e[4] * y + e[8] * z);
        out.y = static_cast<float>(e[1] * x + e[5] * y + e[9] * z);
        out.z = static_cast<float>(e[2] * x + e[6] * y + e[10] * z);
    }
    void transform_normal(const vornVectorf& in, vornVectorf& out) const {
        const double x = in.x, y = in.y, z = in.z;
        out.x = static_cast<float>(e[0] * x + e[1] * y + e[2] * z);
        out.y = static_cast<float>(e[4] * x + e[5] * y + e[6] * z);
        out.z = static_cast<float>(e[8] * x + e[9] * y + e[10] * z);
    }

    void transform_normal(const vornVector& in, vornVector& out) const {
        const double x = in.x, y = in.y, z = in.z;
        out.x = e[0] * x + e[1] * y + e[2] * z;
        out.y = e[4] * x + e[5] * y + e[6] * z;
        out.z = e[8] * x + e[9] * y + e[10] * z;
    }

    // Normalises the three rows of the upper 3x3 part (the triples m[k], m[4 + k], m[8 + k]) and
    // clears the translation. A row of zeros has no direction and is left as it is.
    void orientation() {
        for (int k = 0; k < 3; ++k) {
            const double len = std::sqrt(e[k] * e[k] + e[4 + k] * e[4 + k] + e[8 + k] * e[8 + k]);
            if (!(len > 0.0)) continue;
            e[k] /= len;
            e[4 + k] /= len;
            e[8 + k] /= len;
        }
        e[12] = e[13] = e[14] = 0.0;
    }

    // Rotates about the axis through the origin by the angle (radians); the rotation acts after
    // this matrix. An angle of 0 or NaN, and an axis without length, change nothing.
    void rotate_axis(double angle, const vornVector& axis) {
        if (angle == 0.0 || std::isnan(angle)) return;
        const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        if (!(len > 0.0) || !std::isfinite(len)) return;
        const double x = axis.x / len, y = axis.y / len, z = axis.z / len;
        const double c = std::cos(angle), s = std::sin(angle), h = 1.0 - c;
        vornMatrix f(0.0);
        f.e[0] = x * x * h + c;
        f.e[1] = x * y * h + s * z;
        f.e[2] = x * z * h - s * y;
        f.e[4] = x * y * h - s * z;
        f.e[5] = y * y * h + c;
        f.e[6] = y * z * h + s * x;
        f.e[8] = x * z * h + s * y;
        f.e[9] = y * z * h - s * x;
        f.e[10] = z * z * h + c;
        f.e[15] = 1.0;
        *this = *this * f;
    }
    void rotate_axis_deg(double angle, const vornVector& axis) {
        rotate_axis(angle * 0.017453292519943295, axis);
    }

    void scale_translation(double factor) {
        e[12] *= factor;
        e[13] *= factor;
        e[14] *= factor;
    }

    // Writes a, b and c into the first three columns; the other elements keep their values.
    void set_axes(const vornVector& a, const vornVector& b, const vornVector& c) {
        e[0] = a.x;
        e[1] = a.y;
        e[2] = a.z;
        e[4] = b.x;
        e[5] = b.y;
        e[6] = b.z;
        e[8] = c.x;
        e[9] = c.y;
        e[10] = c.z;
    }

    void transpose() {
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                const double t = e[4 * i + j];
                e[4 * i + j] = e[4 * j + i];
                e[4 * j + i] = t;
            }
    }

    // The sixteen elements as floats, in storage order.
    void copy_to_array(float* f) const {
        for (int k = 0; k < 16; ++k) f[k] = static_cast<float>(e[k]);
    }

    void from_float_array(const float* f) {
        for (int k = 0; k < 16; ++k) e[k] = static_cast<double>(f[k]);
    }

    void print() const {
        std::printf(" [ %f %f %f %f ]\n [ %f %f %f %f ]\n [ %f %f %f %f ]\n [ %f %f %f %f ]\n", e[0], e[1],
                    e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13], e[14], e[15]);
    }
};

static_assert(sizeof(vornMatrix) == 128, "vornMatrix is sixteen packed doubles");
