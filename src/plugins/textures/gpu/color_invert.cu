// GPU program of the colour inversion. Block (16 bytes): the source colour (4 floats).

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void* block, float* out) {
    vorn::tex::ops::colorInvert(static_cast<const float*>(block), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
