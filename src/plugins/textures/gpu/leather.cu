// GPU program of leather. Block: colours 0 and 12, scale 24, bump height 28, texture space 32,
// matrix (16 floats) 36.

#include "gpu/device.h"

namespace {

VORN_DEVICE const float* field(const void* block, int offset) {
    return reinterpret_cast<const float*>(static_cast<const unsigned char*>(block) + offset);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    float p[3], d[3] = {0, 0, 0}, v[9];
    uint32_t ids[3];
    vorn::gpu::texturePoint(s, field(block, 36), p);
    vorn::noise::cellular(p[0], p[1], p[2], 3, d, v, ids);
    vorn::gpu::blend(field(block, 0), field(block, 12), vorn::gpu::clamp01(d[0] - 0.2f * d[1] - 0.2f * d[2]),
                     out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    float p[3], d[3], v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t ids[3];
    vorn::gpu::texturePoint(s, field(block, 36), p);
    vorn::noise::cellular(p[0], p[1], p[2], 3, d, v, ids);
    const float h = *field(block, 28);
    for (int k = 0; k < 3; ++k) out[k] = (v[k] - (v[3 + k] * 0.2f + v[6 + k] * 0.2f)) * h;
}
