// GPU program of the colour adjustment. Block (44 bytes): colour (4 floats) 0, tint (3 floats)
// 16, hue 28, saturation 32, value 36, contrast 40. The back end hands the linked values of the
// node's sockets in the block.

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void* block, float* out) {
    const float* f = static_cast<const float*>(block);
    vorn::tex::ops::colorAdjust(f, f + 4, f[7], f[8], f[9], f[10], out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
