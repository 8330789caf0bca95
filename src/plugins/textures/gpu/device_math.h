#pragma once
// The device's math policy for the patterns shared with the CPU textures. On the GPU it uses the
// hardware's approximate functions (no library calls, so the PTX stays self-contained); compiled
// for the host (the tests) it uses the compiler's built-ins, which are the C library's.

#include "gpu/device.h"
#include "patterns/host_device.h"
#include "vorn/noise_impl.h"

namespace vorn::gpu {

struct Rgb {
    float r, g, b;
};

// The layout of a vornMatrix: sixteen doubles, row-vector convention.
struct Matrix16 {
    double e[16];
};

#if defined(__CUDA__) && defined(__CUDA_ARCH__)
VORN_DEVICE float atan2Approx(float y, float x) {
    // Octant reduction and a minimax polynomial for atan on [0, 1] (error about 1e-5 rad).
    const float ax = x < 0.0f ? -x : x, ay = y < 0.0f ? -y : y;
    const float mx = ax > ay ? ax : ay, mn = ax > ay ? ay : ax;
    if (mx == 0.0f) return 0.0f;
    const float a = mn / mx, s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0.0f) r = 3.14159274f - r;
    return y < 0.0f ? -r : r;
}
#endif

struct DeviceMath {
    using Matrix = Matrix16;
    using Color = Rgb;

#if defined(__CUDA__) && defined(__CUDA_ARCH__)
    VORN_DEVICE static float sqrt(float x) {
        return __builtin_sqrtf(x);
    }
    VORN_DEVICE static float log(float x) {
        return __nvvm_lg2_approx_f(x) * 0.693147182f;
    }
    VORN_DEVICE static float cos(float x) {
        return __nvvm_cos_approx_f(x);
    }
    VORN_DEVICE static float sin(float x) {
        return __nvvm_sin_approx_f(x);
    }
    VORN_DEVICE static float atan2(float y, float x) {
        return atan2Approx(y, x);
    }
    VORN_DEVICE static double sqrtd(double x) {
        return __builtin_sqrt(x);
    }
    VORN_DEVICE static float pow(float x, float y) {
        if (x == 1.0f || y == 0.0f) return 1.0f;
        if (x == 0.0f) return y > 0.0f ? 0.0f : __builtin_inff();
        if (x < 0.0f) return __builtin_nanf("");
        return __nvvm_ex2_approx_f(y * __nvvm_lg2_approx_f(x));
    }
#else
    VORN_DEVICE static float sqrt(float x) {
        return __builtin_sqrtf(x);
    }
    VORN_DEVICE static float log(float x) {
        return __builtin_logf(x);
    }
    VORN_DEVICE static float cos(float x) {
        return __builtin_cosf(x);
    }
    VORN_DEVICE static float sin(float x) {
        return __builtin_sinf(x);
    }
    VORN_DEVICE static float atan2(float y, float x) {
        return __builtin_atan2f(y, x);
    }
    VORN_DEVICE static double sqrtd(double x) {
        return __builtin_sqrt(x);
    }
    VORN_DEVICE static float pow(float x, float y) {
        return __builtin_powf(x, y);
    }
#endif

    // The remainder of x / y with the sign of x, without a library call: exact when y is a power
    // of two, within a rounding of the quotient otherwise.
    VORN_DEVICE static float fmod(float x, float y) {
        if (!(x == x) || !(y == y) || y == 0.0f || x - x != 0.0f) return __builtin_nanf("");
        const float ay = y < 0.0f ? -y : y;
        float r = x - __builtin_truncf(x / ay) * ay;
        if (x >= 0.0f) {
            if (r < 0.0f) r += ay;
            if (r >= ay) r -= ay;
        } else {
            if (r > 0.0f) r -= ay;
            if (r <= -ay) r += ay;
        }
        return r;
    }

    VORN_DEVICE static vorn::tex::hd::Vec3 noise3(const vorn::tex::hd::Vec3& p) {
        float n[3];
        vorn::noise::noise3(p.x, p.y, p.z, n);
        return vorn::tex::hd::vec3(n[0], n[1], n[2]);
    }
    VORN_DEVICE static float noise(const vorn::tex::hd::Vec3& p) {
        return vorn::noise::noise(p.x, p.y, p.z);
    }
    VORN_DEVICE static float smoothStep(float lower, float upper, float x) {
        return vorn::noise::smoothStep(lower, upper, x);
    }
    VORN_DEVICE static float turbulence(const vorn::tex::hd::Vec3& p, float size) {
        return vorn::noise::turbulence(p.x, p.y, p.z, size);
    }
    VORN_DEVICE static uint32_t cellularId(const vorn::tex::hd::Vec3& p) {
        float d = 0.0f, v[3];
        uint32_t id = 0;
        vorn::noise::cellular(p.x, p.y, p.z, 1, &d, v, &id);
        return id;
    }
};

// The texture point of the hit: world to object, then the transposed texture matrix m16 (the
// blocks' form), in double precision as the CPU's per-object frames compute it.
VORN_DEVICE vorn::tex::hd::Vec3 texturePointPrecise(const vornGPU_state* s, const float* m16) {
    const float* w = s->world_to_object;
    double o[3], p[3];
    for (int j = 0; j < 3; ++j)
        o[j] = double(s->hit_point[0]) * w[j] + double(s->hit_point[1]) * w[4 + j] +
               double(s->hit_point[2]) * w[8 + j] + double(w[12 + j]);
    for (int i = 0; i < 3; ++i)
        p[i] = double(m16[4 * i]) * o[0] + double(m16[4 * i + 1]) * o[1] + double(m16[4 * i + 2]) * o[2] +
               double(m16[4 * i + 3]);
    return vorn::tex::hd::vec3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

// Reads a field of a parameter block.
template <class T>
VORN_DEVICE const T& blockField(const void* block, int offset) {
    return *reinterpret_cast<const T*>(static_cast<const unsigned char*>(block) + offset);
}

// The texture-space frame of the hit for a texture matrix given as sixteen floats, transposed (the
// blocks' form), with the world-to-object matrix of the state: M = world_to_object x texture.
struct HitFrame {
    float T[9];     // texture matrix, linear part, row-vector layout: p_j = sum_i o_i T[3 i + j]
    float Tinv[9];  // its inverse
    const vornGPU_state* s;

    VORN_DEVICE void init(const vornGPU_state* state, const float* m16) {
        s = state;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) T[3 * i + j] = m16[4 * j + i];
        const float* a = T;
        const float c0 = a[4] * a[8] - a[5] * a[7], c1 = a[5] * a[6] - a[3] * a[8],
                    c2 = a[3] * a[7] - a[4] * a[6];
        const float det = a[0] * c0 + a[1] * c1 + a[2] * c2;
        const float k = det != 0.0f ? 1.0f / det : 0.0f;
        Tinv[0] = c0 * k, Tinv[1] = (a[2] * a[7] - a[1] * a[8]) * k,
        Tinv[2] = (a[1] * a[5] - a[2] * a[4]) * k;
        Tinv[3] = c1 * k, Tinv[4] = (a[0] * a[8] - a[2] * a[6]) * k,
        Tinv[5] = (a[2] * a[3] - a[0] * a[5]) * k;
        Tinv[6] = c2 * k, Tinv[7] = (a[1] * a[6] - a[0] * a[7]) * k,
        Tinv[8] = (a[0] * a[4] - a[1] * a[3]) * k;
    }

    // A texture-space gradient taken to world space as a normal (the linear part of M applied to
    // it as a column vector).
    VORN_DEVICE vorn::tex::hd::Vec3 gradientToWorld(const vorn::tex::hd::Vec3& g) const {
        float h[3], out[3];
        const float gv[3] = {g.x, g.y, g.z};
        for (int i = 0; i < 3; ++i) h[i] = T[3 * i] * gv[0] + T[3 * i + 1] * gv[1] + T[3 * i + 2] * gv[2];
        const float* w = s->world_to_object;
        for (int i = 0; i < 3; ++i) out[i] = w[4 * i] * h[0] + w[4 * i + 1] * h[1] + w[4 * i + 2] * h[2];
        return vorn::tex::hd::vec3(out[0], out[1], out[2]);
    }

    // The world normal in texture space (the inverse's linear part applied as a column vector),
    // normalised; in double precision as on the CPU.
    VORN_DEVICE vorn::tex::hd::Vec3 objectNormal() const {
        double h[3], out[3];
        const float* o = s->object_to_world;
        const float* n = s->normal;
        for (int i = 0; i < 3; ++i)
            h[i] = double(o[4 * i]) * n[0] + double(o[4 * i + 1]) * n[1] + double(o[4 * i + 2]) * n[2];
        for (int i = 0; i < 3; ++i)
            out[i] =
                double(Tinv[3 * i]) * h[0] + double(Tinv[3 * i + 1]) * h[1] + double(Tinv[3 * i + 2]) * h[2];
        const double len = __builtin_sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        const double k = len > 0.0 ? 1.0 / len : 0.0;
        return vorn::tex::hd::vec3(static_cast<float>(out[0] * k), static_cast<float>(out[1] * k),
                                   static_cast<float>(out[2] * k));
    }

    // The object's scale: 1 / the largest column length of the inverse (texture to world).
    VORN_DEVICE float scale() const {
        const float* o = s->object_to_world;
        float best = 0.0f;
        for (int j = 0; j < 3; ++j) {
            float c = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float v = Tinv[3 * i] * o[j] + Tinv[3 * i + 1] * o[4 + j] + Tinv[3 * i + 2] * o[8 + j];
                c += v * v;
            }
            if (c > best) best = c;
        }
        const float l = __builtin_sqrtf(best);
        return l > 0.0f ? 1.0f / l : 1.0f;
    }

    // A texture-space gradient as a surface vector: to world space, divided by the object's scale,
    // without its component along the shading normal.
    VORN_DEVICE vorn::tex::hd::Vec3 surfaceVector(const vorn::tex::hd::Vec3& g) const {
        vorn::tex::hd::Vec3 v = vorn::tex::hd::mul(gradientToWorld(g), 1.0f / scale());
        const vorn::tex::hd::Vec3 n = vorn::tex::hd::vec3(s->normal[0], s->normal[1], s->normal[2]);
        return vorn::tex::hd::sub(v, vorn::tex::hd::mul(n, vorn::tex::dot(v, n)));
    }
};

}  // namespace vorn::gpu
