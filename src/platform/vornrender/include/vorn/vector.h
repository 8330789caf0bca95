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
    vornVector& operator+=(const vornVector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    vornVector& operator-=(const vornVector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    vornVector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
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
        if (l > 0.0) { x /= l; y /= l; z /= l; }
        return l;
    }

    // Point of the segment this-b whose coordinate equals the level; defined by the building model.
    bool intersect_at_x(const vornVector& b, float level, vornVector& out) const;
    bool intersect_at_y(const vornVector& b, float level, vornVector& out) const;
    bool intersect_at_z(const vornVector& b, float level, vornVector& out) const;
};

inline vornVector operator*(double s, const vornVector& v) { return v * s; }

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
        if (l > 0.0f) { x /= l; y /= l; z /= l; }
        return l;
    }
};

struct vornVector2f {
    float x = 0.0f, y = 0.0f;
};

static_assert(sizeof(vornVector) == 24, "vornVector is three packed doubles");
static_assert(sizeof(vornVectorf) == 12, "vornVectorf is three packed floats");
