#pragma once
// Small functions several textures share: colour blends, tangent frames, derivative limits and
// vector arithmetic on three-float vectors.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vorn/color.h"
#include "vorn/memory.h"
#include "vorn/shader.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::tex {

// a + (b - a) t inside (0, 1); b from 1 on; a otherwise (NaN included).
inline void lerp3(float t, const float* a, const float* b, float* out) {
    if (t > 0.0f && t < 1.0f) {
        for (int k = 0; k < 3; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
    } else if (t >= 1.0f) {
        for (int k = 0; k < 3; ++k) out[k] = b[k];
    } else {
        for (int k = 0; k < 3; ++k) out[k] = a[k];
    }
}

inline vornColor lerp3(float t, const vornColor& a, const vornColor& b) {
    vornColor out;
    lerp3(t, &a.r, &b.r, &out.r);
    return out;
}

// Tangent t and bitangent b of the unit vector n, without a special case at n.z = -1.
inline void orthonormalBasis(const vornVectorf& n, vornVectorf& t, vornVectorf& b) {
    const float s = std::copysign(1.0f, n.z);
    const float k = -1.0f / (s + n.z);
    t = {1.0f + s * n.x * n.x * k, s * n.x * n.y * k, -s * n.x};
    b = {n.x * n.y * k, s + n.y * n.y * k, -n.y};
}

// Keeps one derivative within [1e-5, 10] (NaN: 1e-5).
inline float clampDerivative(float d) {
    if (!(d >= 1e-5f)) return 1e-5f;
    return d > 10.0f ? 10.0f : d;
}

// Limits the screen-space derivatives of a texture-coordinate record.
template <class Area>
void clampDerivatives(Area& area) {
    area.dudx = clampDerivative(area.dudx);
    area.dvdx = clampDerivative(area.dvdx);
    area.dudy = clampDerivative(area.dudy);
    area.dvdy = clampDerivative(area.dvdy);
}

inline vornVectorf scaled(const vornVectorf& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
inline vornVectorf difference(const vornVectorf& a, const vornVectorf& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline vornVectorf sum(const vornVectorf& a, const vornVectorf& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline void scaleInPlace(vornVectorf& v, float s) {
    v.x *= s, v.y *= s, v.z *= s;
}
// Unit length in double precision; the zero vector stays zero.
inline void normalizeInPlace(vornVectorf& v) {
    const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (len > 0.0) {
        v.x = static_cast<float>(v.x / len), v.y = static_cast<float>(v.y / len),
        v.z = static_cast<float>(v.z / len);
    }
}

// Grows a float-array parameter to count elements (the core frees whatever block the instance
// holds when it releases it): new storage of exactly count floats when count exceeds the current
// count, the current elements copied and the new ones zero; the count is set in every case.
// False when memory ran out (the array is left as it was).
inline bool resizeArray(vornArray_storage& array, int64_t count) {
    if (count < 0) count = 0;
    if (count > array.count) {
        auto* grown = static_cast<float*>(vorn_malloc(static_cast<size_t>(count) * sizeof(float)));
        if (!grown) return false;
        std::memset(grown, 0, static_cast<size_t>(count) * sizeof(float));
        if (array.data && array.count > 0)
            std::memcpy(grown, array.data, static_cast<size_t>(array.count) * sizeof(float));
        vorn_free(array.data);
        array.data = grown;
    }
    array.count = count;
    return true;
}

// A parameter the node reads per hit: the linked shader's value at the ray's hit, else the
// stored field (index is the parameter's place in the node's table).
template <class T>
T varying(const vornShader* self, int index, const T& stored, vornRay& ray) {
    T value = stored;
    vorn_shader_parameter_varying(self, index, ray, &value);
    return value;
}

}  // namespace vorn::tex
