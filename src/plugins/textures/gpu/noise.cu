// GPU program of the noise texture. Block: colours 0 and 12, magnitude 28, bump height 32,
// matrix (16 floats) 176.

#include "gpu/device.h"

namespace {

VORN_DEVICE const float* field(const void* block, int offset) {
    return reinterpret_cast<const float*>(static_cast<const unsigned char*>(block) + offset);
}

VORN_DEVICE float value(const void* block, float x, float y, float z) {
    return *field(block, 28) * (vorn::noise::noise(x, y, z) + 1.0f) * 0.5f;
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    float p[3];
    vorn::gpu::texturePoint(s, field(block, 176), p);
    vorn::gpu::blend(field(block, 0), field(block, 12), vorn::gpu::clamp01(value(block, p[0], p[1], p[2])),
                     out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    float p[3];
    vorn::gpu::texturePoint(s, field(block, 176), p);
    const float k = 10.0f * *field(block, 32);
    const float v0 = value(block, p[0], p[1], p[2]);
    out[0] = (value(block, p[0] + 0.1f, p[1], p[2]) - v0) * k;
    out[1] = (value(block, p[0], p[1] + 0.1f, p[2]) - v0) * k;
    out[2] = (value(block, p[0], p[1], p[2] + 0.1f) - v0) * k;
}
