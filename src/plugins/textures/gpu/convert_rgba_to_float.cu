// GPU program of the RGBA to float conversion. Block (56 bytes): input (4 floats) 0, mode
// (int32) 16, input range 20 and 24, output range 28 and 32, smooth (int32) 36, smooth scale 40,
// output range 44, remap slope 48, remap offset 52.

#include "gpu/device.h"
#include "utilities/color_ops.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state*, const void* block, float* out) {
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    out[0] =
        vorn::tex::ops::convertRgbaToFloat(f, k[4], f[5], f[6], f[7], k[9] != 0, f[10], f[11], f[12], f[13]);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
