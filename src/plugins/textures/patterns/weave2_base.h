#pragma once
// The thread pattern of the second weave texture, shared by the CPU texture and its GPU program:
// the node's fields after its mapping block, in the order and widths of the GPU block, and the
// colour, alpha and height of a point. Warp threads (set 0) run along v, weft threads (set 1)
// along u, passing over and under each other in a checkerboard of unit cells. Math gives the
// power function and the core's vector noise.

#include <stdint.h>

#include "patterns/gradient_noise.h"
#include "patterns/host_device.h"

namespace vorn::tex {

struct Weave2Sample {
    float color[3];
    float alpha;
    float height;
};

template <class Math>
struct Weave2Fields {
    float warp_color[3];
    float weft_color[3];
    float gap_color[3];
    float warp_width;
    float weft_width;
    float shape;
    float fibers;
    float grain;
    float bump_height;
    float weave_distortion;
    float color_variation;
    float width_variation;
    int32_t thread_shadows;
    int32_t sync;
    uint64_t noise_seed;
    // Set by init.
    float warp_scale;
    float weft_scale;
    float warp_grey;
    float weft_grey;
    float grain_factor;
    float fibre_factor;

    VORN_HD static float threadScale(float width) {
        return width > 0.0f && width < 1.0f ? 2.0f / width : 2.0f;
    }
    VORN_HD static float grey(const float* c) { return (c[0] + c[1] + c[2]) * 0.33333334f; }

    VORN_HD void setUp() {
        warp_scale = threadScale(warp_width);
        weft_scale = threadScale(weft_width);
        warp_grey = grey(warp_color);
        weft_grey = grey(weft_color);
        grain_factor = grain * 0.1f;
        fibre_factor = fibers * 0.25f;
    }

    // Thread set j (0 warp, 1 weft) of cell index `index` at the point (u, v) whose offset across
    // the thread from the cell's middle is `across`; false where the thread does not cover it.
    VORN_HD bool thread(int j, int64_t index, float across, float u, float v, Weave2Sample& out) const {
        uint64_t seed = static_cast<uint64_t>(index) * 702395077ull + 915488749ull;
        float scale = j == 0 ? warp_scale : weft_scale;
        if (width_variation > 0.0f) {
            const float x = upperFraction(randomStep(seed));
            float f;
            if (x < -1.1641532e-10f) {
                f = 0.0f;
            } else if (x > 1.0f) {
                f = 0.2f;
            } else {
                const float xm = x + 1.1641532e-10f;
                f = (0.6f - 0.4f * xm) * xm * xm;
            }
            scale = scale * ((f - 0.1f) * width_variation + 1.0f);
        }
        const float cx = across * scale;
        if (hd::absf(cx) > 1.0f) return false;
        float height = Math::pow(1.0f - cx * cx, shape * 0.5f);
        const float* c = j == 0 ? warp_color : weft_color;
        float col[3] = {c[0], c[1], c[2]};
        if (thread_shadows) {
            const float s = hd::clampTo(height, 0.0f, 1.0f);
            col[0] *= s, col[1] *= s, col[2] *= s;
        }
        if (fibre_factor > 0.0f) {
            const float n = j == 0 ? gradientNoise2(noise_seed, 100.0f * u, v)
                                   : gradientNoise2(noise_seed, u, 100.0f * v);
            const float m = 1.0f + n * fibre_factor;
            height *= m;
            col[0] *= m, col[1] *= m, col[2] *= m;
        }
        if (grain_factor > 0.0f) {
            const float m = 1.0f + gradientNoise2(noise_seed, 30.0f * u, 30.0f * v) * grain_factor;
            height *= m;
            col[0] *= m, col[1] *= m, col[2] *= m;
        }
        if (color_variation > 0.0f) {
            const float t =
                hd::clampTo((upperFraction(randomStep(seed)) + 1.1641532e-10f) * color_variation, 0.0f, 1.0f);
            const float g = j == 0 ? warp_grey : weft_grey;
            for (int k = 0; k < 3; ++k) col[k] = col[k] + (g - col[k]) * t;
        }
        for (int k = 0; k < 3; ++k) out.color[k] = hd::clampTo(col[k], 0.0f, 1.0f);
        out.alpha = 1.0f;
        out.height = height;
        return true;
    }

    VORN_HD Weave2Sample pattern(float u, float v) const {
        if (weave_distortion > 0.0f)
            u = u + weave_distortion * 0.1f * Math::noise3(hd::vec3(u, v, 3.1415f)).x;
        const float fu = __builtin_floorf(u), fv = __builtin_floorf(v);
        const int64_t iu = latticeFloor(u), iv = latticeFloor(v);
        const float lu = u - fu - 0.5f, lv = v - fv - 0.5f;
        const int k = static_cast<int>((iu ^ iv) & 1);
        Weave2Sample s;
        const bool covered = k == 0 ? (thread(0, iu, lu, u, v, s) || thread(1, iv, lv, u, v, s))
                                    : (thread(1, iv, lv, u, v, s) || thread(0, iu, lu, u, v, s));
        if (covered) return s;
        s.color[0] = gap_color[0], s.color[1] = gap_color[1], s.color[2] = gap_color[2];
        s.alpha = 0.0f;
        s.height = 0.0f;
        return s;
    }
};

}  // namespace vorn::tex
