#pragma once
// Small vector helpers the mapping and projection code share.

#include "vorn/vector.h"

namespace vorn::tex::vec {

constexpr float kPi = 3.1415927f;
constexpr float kInv2Pi = 0.15915494f;
constexpr float kInvPi = 0.31830987f;

inline float dot(const vornVectorf& a, const vornVectorf& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline vornVectorf cross(const vornVectorf& a, const vornVectorf& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// p x + q y.
inline vornVectorf combine(float p, const vornVectorf& x, float q, const vornVectorf& y) {
    return {p * x.x + q * y.x, p * x.y + q * y.y, p * x.z + q * y.z};
}
inline vornVectorf toFloat(const vornVector& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace vorn::tex::vec
