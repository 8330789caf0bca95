#pragma once
// The groove value of the second brushed-metal texture, shared by the CPU texture and its GPU
// program: the node's fields after its mapping block, in the order and widths of the GPU block,
// and octaves of seeded gradient noise stretched along v, with an optional distortion and a fine
// grain.

#include <stdint.h>

#include "patterns/gradient_noise.h"
#include "patterns/host_device.h"

namespace vorn::tex {

struct Brushed2Fields {
    float color_1[3];
    float color_2[3];
    float bump_height;
    float length;
    float contrast;
    int32_t levels;
    float levels_falloff;
    float grain;
    float grain_size;
    float distortion;
    int32_t sync;
    // Set by init (the seed by the constructor).
    float grain_frequency;
    float groove_scale;
    float level_weight;
    uint64_t grain_seed;

    // The derived values.
    VORN_HD void setUp() {
        grain_frequency = grain_size > 0.0f ? 20.0f / grain_size : 20.0f;
        groove_scale = length > 1.0f ? 1.0f / (length + 1.0f) : 1.0f;
        level_weight = levels_falloff > 1.0f ? 1.0f / levels_falloff : 1.0f;
    }

    // The octave sum at (u, v). Fewer than one level counts as one: with full weights the loop
    // would never stop.
    VORN_HD float octaves(float u, float v) const {
        const int32_t n = levels < 1 ? 1 : levels;
        float sum = 0.0f, w = 1.0f;
        float x = u * 20.0f, y = v * groove_scale, z = 0.618f;
        int32_t i = 0;
        for (;;) {
            ++i;
            const uint64_t s = noiseSeed(static_cast<uint64_t>(i));
            const float h = distortion > 0.0f ? gradientNoise2(s, u, v) * distortion : 0.0f;
            sum = sum + w * gradientNoise3(s, x + h, y, z);
            if (i == n) break;
            w = w * level_weight;
            x = x * 1.99f, y = y * 1.99f, z = z * 1.99f;
            if (!(w > 0.001f)) break;
        }
        return sum;
    }

    // The groove value g at (u, v) (pow: the math policy's power function).
    template <class Pow>
    VORN_HD float grooves(float u, float v, Pow pow) const {
        const float sum = octaves(u, v);
        float b;
        if (!(sum >= -0.5f)) {
            b = 0.0f;
        } else if (sum > 0.5f) {
            b = 1.0f;
        } else {
            const float t = sum + 0.5f;
            b = t * t * (3.0f - 2.0f * t);
        }
        if (contrast > 0.0f && contrast != 1.0f) b = pow(b, contrast);
        if (grain > 0.0f)
            b = b *
                (grain * 0.1f * gradientNoise2(grain_seed, u * grain_frequency, v * grain_frequency) + 1.0f);
        return b;
    }

    // color_1 blended towards color_2 by g (clamped).
    VORN_HD void color(float g, float* out) const {
        if (g > 0.0f && g < 1.0f) {
            for (int k = 0; k < 3; ++k) out[k] = color_1[k] + (color_2[k] - color_1[k]) * g;
        } else {
            const float* c = g >= 1.0f ? color_2 : color_1;
            out[0] = c[0], out[1] = c[1], out[2] = c[2];
        }
    }
};

}  // namespace vorn::tex
