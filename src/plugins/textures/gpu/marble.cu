// GPU program of marble. Block: colours 0 and 12, vein noise 28, vein noise scale 32, bump height
// 40, vein power 184, matrix (16 floats) 192.

#include "gpu/device.h"

namespace {

VORN_DEVICE const float* field(const void* block, int offset) {
    return reinterpret_cast<const float*>(static_cast<const unsigned char*>(block) + offset);
}

VORN_DEVICE float vein(const void* block, float x, float y, float z) {
    const float t = vorn::noise::turbulence(x, y, z, *field(block, 32) + 1e-5f) * *field(block, 28) + y;
    const float f = t - __builtin_floorf(t);
    const float b = f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
    if (!(b >= 0.0f)) return 0.0f;
    if (b > 1.0f) return 1.0f;
    if (b == 0.0f) return 0.0f;
    return vorn::gpu::powPositive(b, *field(block, 184));
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    float p[3];
    vorn::gpu::texturePoint(s, field(block, 192), p);
    vorn::gpu::blend(field(block, 0), field(block, 12), vein(block, p[0], p[1], p[2]), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    float p[3];
    vorn::gpu::texturePoint(s, field(block, 192), p);
    const float k = 10.0f * *field(block, 40);
    const float w0 = vein(block, p[0], p[1], p[2]);
    out[0] = (vein(block, p[0] + 0.1f, p[1], p[2]) - w0) * k;
    out[1] = (vein(block, p[0], p[1] + 0.1f, p[2]) - w0) * k;
    out[2] = (vein(block, p[0], p[1], p[2] + 0.1f) - w0) * k;
}
