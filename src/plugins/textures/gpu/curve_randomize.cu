// GPU program of the curve colours. Block (28 bytes): the node's parameters, the input colour
// (RGBA) and the hue, saturation and value amounts.

#include "gpu/device_math.h"
#include "patterns/curve_randomize_base.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const auto& f = vorn::gpu::blockField<vorn::tex::CurveRandomizeFields>(block, 0);
    if (!(s->object_flags & 0x20u)) {
        for (int k = 0; k < 4; ++k) out[k] = f.map[k];
        return;
    }
    vorn::tex::curveRandomize<vorn::gpu::DeviceMath>(f, static_cast<uint32_t>(s->curve_tag), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
