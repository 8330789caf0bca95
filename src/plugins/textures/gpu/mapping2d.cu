// GPU program of the mapping node. Block (184 bytes): the mapping parameters 0-47 (scales at 8
// and 12, shifts at 20 and 24), the texture matrix transposed as 16 floats at 48, the rest of the
// double matrix at 112 and the linked mapping's reference at 176 (not read here). The device
// places the hit by the texture matrix along its y axis (the planar mapping), scaled and shifted;
// info 8 hands the coordinates (two floats) on, shade shows them as the check pattern.

#include "gpu/device.h"
#include "utilities/color_ops.h"

namespace {

VORN_DEVICE void mapping2dUv(const vornGPU_state* s, const void* block, float* uv) {
    const float* f = static_cast<const float*>(block);
    float p[3];
    vorn::gpu::texturePoint(s, f + 12, p);
    const float su = f[2] != 0.0f ? f[2] : 1.0f, sv = f[3] != 0.0f ? f[3] : 1.0f;
    uv[0] = p[2] / su + f[5];
    uv[1] = p[0] / sv + f[6];
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    float uv[2];
    mapping2dUv(s, block, uv);
    vorn::tex::ops::checkPattern(uv[0], uv[1], out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state* s, const void* block, int query,
                                          void* answer) {
    if (query != 8 || !answer) return 0;
    mapping2dUv(s, block, static_cast<float*>(answer));
    return 1;
}
