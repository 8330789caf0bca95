// GPU program of the edge mask. Block (36 bytes): colour (4 floats) 0, mask source (4 floats)
// 16, mask mode (int32) 32.

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void* block, float* out) {
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    vorn::tex::ops::edgeMask(f, f + 4, k[8], out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
