#pragma once
// Device helpers of the textures' GPU programs (no library calls). Compiled for the GPU by clang
// and, for the tests, for the host.

#include "gpu/state.h"
#include "vorn/noise_impl.h"

#if defined(__CUDA__)
#define VORN_DEVICE __attribute__((device)) inline
#define VORN_CALLABLE extern "C" __attribute__((device))
#elif defined(VORN_GPU_ON_HOST)
// The tests compile each program for the host inside a namespace of its own.
#define VORN_DEVICE inline
#define VORN_CALLABLE static
#else
#define VORN_DEVICE inline
#define VORN_CALLABLE extern "C"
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

VORN_DEVICE void blend(const float* a, const float* b, float t, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
}

}  // namespace vorn::gpu
