#pragma once
// Device helpers of the textures' GPU programs (no library calls). Compiled for the GPU by clang
// and, for the tests, for the host.

#include "gpu/state.h"
#include "vorn/noise_impl.h"

#if defined(__CUDA__)
#define VORN_CONSTANT __attribute__((constant))
#define VORN_DEVICE __attribute__((device)) inline
#define VORN_CALLABLE extern "C" __attribute__((device))
#elif defined(VORN_GPU_ON_HOST)
// The tests compile each program for the host inside a namespace of its own and call the entries
// they check, not always all of them.
#define VORN_CONSTANT
#define VORN_DEVICE inline
#define VORN_CALLABLE [[maybe_unused]] static
#else
#define VORN_CONSTANT
#define VORN_DEVICE inline
#define VORN_CALLABLE extern "C"
#endif

// What the GPU back end provides the programs that cast rays: its scene record, one trace of the
// scene and the random numbers of the current launch. Declared here, defined by the back end (for
// the host builds of the tests, by the test).
struct vornGPU_scene {
    float scene_epsilon;  // the least distance of rays cast from a surface
};
struct vornGPU_hit {
    float distance;
    float point[3];
    float normal[3];    // shading normal, facing against the ray
    int32_t object_id;  // the hit instance; -1: none
    uint32_t material;  // the material recorded for the hit instance
};
#if defined(__CUDA__)
extern "C" __attribute__((device)) int vorn_gpu_trace(const float* origin, const float* direction, float tmin,
                                                      float tmax, vornGPU_hit* hit);
extern "C" __attribute__((device)) float vorn_gpu_random(const vornGPU_state* state);
extern __attribute__((device)) vornGPU_scene vorn_gpu_scene_record;
#else
// 1 and the hit filled when the segment [tmin, tmax] of the ray meets the scene.
extern "C" int vorn_gpu_trace(const float* origin, const float* direction, float tmin, float tmax,
                              vornGPU_hit* hit);
// Uniform in [0, 1).
extern "C" float vorn_gpu_random(const vornGPU_state* state);
extern vornGPU_scene vorn_gpu_scene_record;
#endif

namespace vorn::gpu {

// The texture point: the hit in object space times the transposed texture matrix m16.
VORN_DEVICE void texturePoint(const vornGPU_state* s, const float* m16, float* p) {
    const float* w = s->world_to_object;
    float o[3];
    for (int j = 0; j < 3; ++j)
        o[j] = s->hit_point[0] * w[j] + s->hit_point[1] * w[4 + j] + s->hit_point[2] * w[8 + j] + w[12 + j];
    for (int i = 0; i < 3; ++i)
        p[i] = m16[4 * i] * o[0] + m16[4 * i + 1] * o[1] + m16[4 * i + 2] * o[2] + m16[4 * i + 3];
}

// x^y for x > 0 through the device's base-2 exponential and logarithm.
VORN_DEVICE float powPositive(float x, float y) {
#if defined(__CUDA__) && defined(__CUDA_ARCH__)
    return __nvvm_ex2_approx_f(y * __nvvm_lg2_approx_f(x));
#else
    return __builtin_exp2f(y * __builtin_log2f(x));
#endif
}

VORN_DEVICE float absf(float v) {
    return v < 0.0f ? -v : v;
}

VORN_DEVICE float clamp01(float t) {
    if (!(t > 0.0f)) return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

VORN_DEVICE float cosf_(float v) {
#if defined(__CUDA__) && defined(__CUDA_ARCH__)
    return __nvvm_cos_approx_f(v);
#else
    return __builtin_cosf(v);
#endif
}

VORN_DEVICE float sinf_(float v) {
#if defined(__CUDA__) && defined(__CUDA_ARCH__)
    return __nvvm_sin_approx_f(v);
#else
    return __builtin_sinf(v);
#endif
}

VORN_DEVICE float sqrtf_(float v) {
    return __builtin_sqrtf(v);
}

VORN_DEVICE float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Unit length (the zero vector stays zero).
VORN_DEVICE void normalize3(float* v) {
    const float l = sqrtf_(dot3(v, v));
    if (l > 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
}

// Two unit vectors perpendicular to the unit vector n; n below the guard on z takes the x and y axes.
VORN_DEVICE void tangentFrame(const float* n, float* t1, float* t2, float guard) {
    if (n[2] >= guard) {
        const float a = -1.0f / (n[2] + 1.0f), b = n[0] * n[1] * a;
        t1[0] = 1.0f + n[0] * n[0] * a, t1[1] = b, t1[2] = -n[0];
        t2[0] = b, t2[1] = 1.0f + n[1] * n[1] * a, t2[2] = -n[1];
    } else {
        t1[0] = 1.0f, t1[1] = 0.0f, t1[2] = 0.0f;
        t2[0] = 0.0f, t2[1] = 1.0f, t2[2] = 0.0f;
    }
}

VORN_DEVICE void copy3(const float* a, float* out) {
    out[0] = a[0], out[1] = a[1], out[2] = a[2];
}

VORN_DEVICE void blend(const float* a, const float* b, float t, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
}

}  // namespace vorn::gpu
