// GPU program of granite. Block: colour 0, bump height 12, texture space 16, matrix (16 floats) 20.

#include "gpu/device.h"

namespace {

VORN_DEVICE float turbulence(float x, float y, float z) {
    float sum = 0.0f, w = 1.0f, f = 1.0f;
    for (int k = 0; k < 6; ++k) {
        sum += w * vorn::gpu::absf(0.2f - vorn::noise::noise(x * f, y * f, z * f));
        w *= 0.5f;
        f *= 2.0f;
    }
    return sum;
}

VORN_DEVICE const float* field(const void* block, int offset) {
    return reinterpret_cast<const float*>(static_cast<const unsigned char*>(block) + offset);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    float p[3];
    vorn::gpu::texturePoint(s, field(block, 20), p);
    const float t = turbulence(p[0], p[1], p[2]);
    for (int k = 0; k < 3; ++k) out[k] = field(block, 0)[k] * t;
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    float p[3];
    vorn::gpu::texturePoint(s, field(block, 20), p);
    const float k = -10.0f * *field(block, 12);
    const float t0 = turbulence(p[0], p[1], p[2]);
    out[0] = (turbulence(p[0] + 0.1f, p[1], p[2]) - t0) * k;
    out[1] = (turbulence(p[0], p[1] + 0.1f, p[2]) - t0) * k;
    out[2] = (turbulence(p[0], p[1], p[2] + 0.1f) - t0) * k;
}
