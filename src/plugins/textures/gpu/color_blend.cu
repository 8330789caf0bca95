// GPU program of the colour blend. Block (72 bytes): source (4 floats) 0, background (4 floats)
// 16, alpha 32, blend mode (int32) 36, source alpha 40, background alpha 44, mask mode (int32,
// 0 to 4) 48, clip by the source's alpha (int32) 52, invert the mask (int32) 56, the clipping
// mask's reference 64 (resolved by the back end). The back end hands the clipping mask's RGBA in
// out[0..3] when there is one (out[4] non-zero), else out[4] is zero.

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void* block, float* out) {
    using namespace vorn::tex::ops;
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    float m = 1.0f;
    if (out[4] != 0.0f) {
        const int32_t mode = k[12];
        m = mode >= 0 && mode < 4 ? out[mode] : mean3(out[0], out[1], out[2]);
        if (k[14]) m = 1.0f - m;
    }
    if (k[13]) m *= f[3];
    blendComposite(f, f + 4, k[9], f[10], f[11], out);
    blendFinish(m, f[8], out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
