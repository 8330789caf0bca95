// GPU program of the colour gradient. Block: the node's storage from `scale` to the sine (288
// bytes; the arrays' counts in their descriptors at 24, 40, 56 and 72), the texture matrix
// transposed as 16 floats at 288, then from 416 the stop colours (RGBA), locations, left and
// right slopes, each array whole. The stop record is built on the stack, the segment widths
// worked out per segment.

#include "gpu/device_math.h"
#include "patterns/gradient_stops.h"

namespace {

VORN_DEVICE int32_t arrayCount(const void* block, int descriptor) {
    return vorn::gpu::blockField<int32_t>(block, descriptor + 8);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    using vorn::gpu::blockField;
    const int32_t nc = arrayCount(block, 24), nl = arrayCount(block, 40), nsl = arrayCount(block, 56),
                  nsr = arrayCount(block, 72);
    int32_t n = nc;
    if (nl < n) n = nl;
    if (nsl < n) n = nsl;
    if (nsr < n) n = nsr;
    if (n < 2) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const unsigned char* b = static_cast<const unsigned char*>(block);
    const float* colors = reinterpret_cast<const float*>(b + 416);
    const float* locations = colors + 4 * nc;
    const float* left = locations + nl;
    const float* right = left + nsl;
    const float contrast = blockField<float>(block, 12);
    vornGradient<vornGPUAllocator> g;
    g.count = n, g.locations = locations, g.slopeLeft = left, g.slopeRight = right, g.inverseWidths = nullptr;
    g.power = contrast > 0.0f ? 1.0f / contrast : 1.0f;

    vorn::tex::GradientHit h;
    h.P = vorn::gpu::texturePointPrecise(s, &blockField<float>(block, 288));
    for (int k = 0; k < 3; ++k) h.d[k] = s->direction[k], h.N[k] = s->normal[k];
    h.curve = (s->object_flags & 0x20u) != 0;
    h.curvePosition = s->curve_arc_length;
    h.curveLength = s->curve_length;
    vorn::tex::GradientCoordinate c;
    c.type = blockField<int32_t>(block, 16);
    c.shift = blockField<float>(block, 4);
    c.scale = blockField<float>(block, 0);
    c.inverseScale = blockField<float>(block, 272);
    c.angleCos = blockField<float>(block, 280);
    c.angleSin = blockField<float>(block, 284);
    c.map = blockField<float>(block, 88);
    const float t = vorn::tex::gradientT<vorn::gpu::DeviceMath>(c, h);
    vorn::tex::GradientLook look;
    look.repeat = blockField<int32_t>(block, 92);
    look.blend = blockField<int32_t>(block, 96);
    look.invert = blockField<int32_t>(block, 100);
    look.range = blockField<float>(block, 276);
    vorn::tex::gradientColor<vorn::gpu::DeviceMath>(g, colors, look, t, out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
