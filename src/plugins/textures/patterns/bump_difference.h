#pragma once
// The central-difference bump that the brushed, carbon and weave textures share: steps from the
// record's screen derivatives, four samples of a value in the order u - du, u + du, v - dv,
// v + dv, and the gradient carried onto the record's texture tangent and bitangent.

#include <cstdint>

#include "vorn/tex_area.h"
#include "vorn/vector.h"

namespace vorn::tex {

// The mean absolute derivative within [0.01, 0.1] (NaN: 0.01).
float bumpStep(float dx, float dy);

// A texture-coordinate request of these textures (they sample no image).
inline vornTex_area patternRequest(uint32_t flags) {
    vornTex_area area;
    area.flags = flags;
    area.bias = 0.0f;
    area.sampler_scale = 1.0f;
    area.sampler_settings[0] = area.sampler_settings[1] = 1;
    return area;
}

// T (g_u k) + B (g_v k) for the central differences of g at the record's coordinates.
template <class G>
vornVectorf centralBump(const vornTex_area& area, float k, G g) {
    const float du = bumpStep(area.dudx, area.dudy), dv = bumpStep(area.dvdx, area.dvdy);
    const float u = area.u, v = area.v;
    const float um = g(u - du, v), up = g(u + du, v), vm = g(u, v - dv), vp = g(u, v + dv);
    const float a = (up - um) * (0.5f / du) * k, b = (vp - vm) * (0.5f / dv) * k;
    return {area.T.x * a + area.B.x * b, area.T.y * a + area.B.y * b, area.T.z * a + area.B.z * b};
}

}  // namespace vorn::tex
