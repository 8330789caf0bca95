// GPU program of the bump blend. Block (32 bytes): the back end's references to the two bump
// programs 0 and 8, ratio 16, weights 20 and 24. The back end evaluates the two bumps and hands
// their vectors in out[0..2] and out[3..5]; the blend comes back in out[0..2].

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void* block, float* out) {
    const float* f = static_cast<const float*>(block);
    const float t = vorn::tex::ops::clamp01(f[4]), w1 = f[5], w2 = f[6];
    for (int k = 0; k < 3; ++k) out[k] = (w2 * out[3 + k] - w1 * out[k]) * t + w1 * out[k];
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
