#pragma once
// Plain 3-component vectors of the renderer interface. Value types: no virtuals, no heap.

#include <cmath>

struct vornVector {
    double x = 0.0, y = 0.0, z = 0.0;

    constexpr vornVector() = default;
    constexpr vornVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    vornVector operator+(const vornVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vornVector operator-(const vornVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vornVector operator-() const { return {-x, -y, -z}; }
    vornVector operator*(double s) const { return {x * s, y * s, z * s}; }
    vornVector operator/(double s) const { return {x / s, y / s, z / s}; }
    vornVector& operator+=(const vornVector& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    vornVector& operator-=(const vornVector& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    vornVector& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const vornVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vornVector& o) const { return !(*this == o); }

    double dot(const vornVector& o) const { return x * o.x + y * o.y + z * o.z; }
    vornVector cross(const vornVector& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Divides by the length and returns the length; a zero vector is left as it is.
    double normalize() {
        const double l = length();
        if (l > 0.0) {
            x /= l;
            y /= l;
            z /= l;
        }
        return l;
    }

    // Point of the segment this-b whose coordinate equals the level (segment parameter within
    // -1e-6 .. 1.000001); false when the segment runs parallel to that plane.
    bool intersect_at_x(const vornVector& b, float level, vornVector& out) const;
    bool intersect_at_y(const vornVector& b, float level, vornVector& out) const;
    bool intersect_at_z(const vornVector& b, float level, vornVector& out) const;
};

inline vornVector operator*(double s, const vornVector& v) {
    return v * s;
}

// The sine and cosine of 2 pi t (t in turns, |t| below 2^50) within a few units in the last place,
// in a third of the library's time: reduced to the nearest quarter turn, then Taylor series to
// r^17 and r^18 on |r| <= pi / 4 (their remainders are below 1e-19), without a branch. The
// paths draw an azimuth at nearly every vertex.
inline void vorn_sincos_turns(double t, double& s, double& c) {
    const double q = t * 4.0;
    const long long k = static_cast<long long>(q >= 0.0 ? q + 0.5 : q - 0.5);
    const double r = (q - static_cast<double>(k)) * 1.5707963267948966;
    const double x = r * r, x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    // sin(r) / r and cos(r) as polynomials in x = r^2, by Estrin's scheme.
    constexpr double s1 = -1.0 / 6, s2 = 1.0 / 120, s3 = -1.0 / 5040, s4 = 1.0 / 362880, s5 = -1.0 / 39916800,
                     s6 = 1.0 / 6227020800.0, s7 = -1.0 / 1307674368000.0, s8 = 1.0 / 355687428096000.0;
    constexpr double c1 = -0.5, c2 = 1.0 / 24, c3 = -1.0 / 720, c4 = 1.0 / 40320, c5 = -1.0 / 3628800,
                     c6 = 1.0 / 479001600, c7 = -1.0 / 87178291200.0, c8 = 1.0 / 20922789888000.0,
                     c9 = -1.0 / 6402373705728000.0;
    const double sine =
        r * (((1.0 + s1 * x) + (s2 + s3 * x) * x2) + ((s4 + s5 * x) + (s6 + s7 * x) * x2) * x4 + s8 * x8);
    const double cosine = ((1.0 + c1 * x) + (c2 + c3 * x) * x2) + ((c4 + c5 * x) + (c6 + c7 * x) * x2) * x4 +
                          (c8 + c9 * x) * x8;
    // The quarter turns: (sin, cos) turned k times.
    const int quarter = static_cast<int>(k & 3);
    const double v[2] = {sine, cosine};
    constexpr double sign_s[4] = {1.0, 1.0, -1.0, -1.0}, sign_c[4] = {1.0, -1.0, -1.0, 1.0};
    s = sign_s[quarter] * v[quarter & 1];
    c = sign_c[quarter] * v[(quarter & 1) ^ 1];
}

struct vornVectorf {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr vornVectorf() = default;
    constexpr vornVectorf(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    vornVectorf operator+(const vornVectorf& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vornVectorf operator-(const vornVectorf& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vornVectorf operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const vornVectorf& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vornVectorf& o) const { return !(*this == o); }

    float dot(const vornVectorf& o) const { return x * o.x + y * o.y + z * o.z; }
    vornVectorf cross(const vornVectorf& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float normalize() {
        const float l = length();
        if (l > 0.0f) {
            x /= l;
            y /= l;
            z /= l;
        }
        return l;
    }
};

struct vornVector2f {
    float x = 0.0f, y = 0.0f;
};

static_assert(sizeof(vornVector) == 24, "vornVector is three packed doubles");
static_assert(sizeof(vornVectorf) == 12, "vornVectorf is three packed floats");
