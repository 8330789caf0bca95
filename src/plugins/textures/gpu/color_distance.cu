// GPU program of the colour key. Block (44 bytes): source (3 floats) 0, key (3 floats) 12,
// threshold 24, fuzziness 28, invert (int32) 32, inverse fuzziness 36, threshold distance 40.

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void* block, float* out) {
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    const float m = vorn::tex::ops::colorDistance(f, f + 3, f[10], f[9], k[8] != 0);
    out[0] = out[1] = out[2] = out[3] = m;
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
