#pragma once
// The colour variation per curve of "vorn_curve_randomize", shared by the CPU node and its GPU
// program: the input colour to hue, saturation and value, normally distributed shifts drawn from
// a generator seeded by the curve's index, and back.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

// Uniform in (0, 1) from the whole 64-bit state, in double precision, taken to float.
VORN_HD float curveUniform(uint64_t& s) {
    return static_cast<float>(static_cast<double>(randomStep(s)) * 5.421010862427522e-20 +
                              2.710505431213761e-20);
}

// A normal deviate by Leva's ratio of uniforms.
template <class Math>
VORN_HD float curveNormal(uint64_t& s) {
    for (int guard = 0; guard < 1000; ++guard) {
        const float u1 = curveUniform(s);
        const float u2 = curveUniform(s);
        const float v = 1.7156f * (u2 - 0.5f);
        const float x = u1 - 0.449871f;
        const float y = hd::absf(v) + 0.386595f;
        const float q = x * x + y * (0.196f * y - 0.25472f * x);
        if (q <= 0.27597f) return v / u1;
        if (q <= 0.27846f && v * v <= -4.0f * u1 * u1 * Math::log(u1)) return v / u1;
    }
    return 0.0f;
}

VORN_HD void rgbToHsv(const float* rgb, float& h, float& s, float& v) {
    float r = rgb[0], g = rgb[1], b = rgb[2], K = 0.0f;
    if (g < b) {
        const float t = g;
        g = b, b = t, K = -1.0f;
    }
    if (r < g) {
        const float t = r;
        r = g, g = t, K = -1.0f / 3.0f - K;
    }
    const float chroma = r - (g < b ? g : b);
    h = hd::absf(K + (g - b) / (6.0f * chroma + 1e-20f));
    s = chroma / (r + 1e-20f);
    v = r;
}

VORN_HD void hsvToRgb(float h, float s, float v, float* rgb) {
    const float t = 6.0f * h;
    const float X[3] = {hd::clampTo(hd::absf(t - 3.0f) - 1.0f, 0.0f, 1.0f),
                        hd::clampTo(2.0f - hd::absf(t - 2.0f), 0.0f, 1.0f),
                        hd::clampTo(2.0f - hd::absf(t - 4.0f), 0.0f, 1.0f)};
    for (int k = 0; k < 3; ++k) rgb[k] = ((X[k] - 1.0f) * s + 1.0f) * v;
}

// The parameters as the node stores them (and as its GPU block holds them, 28 bytes).
struct CurveRandomizeFields {
    float map[4];
    float hue;
    float saturation;
    float value;
};

// A hue taken back into [0, 1).
VORN_HD float wrapHue(float h) {
    return h - __builtin_floorf(h);
}

// out (four floats) = the varied colour of the curve with index `curve`, alpha kept.
template <class Math>
VORN_HD void curveRandomize(const CurveRandomizeFields& f, uint32_t curve, float* out) {
    float h, s, v;
    rgbToHsv(f.map, h, s, v);
    uint64_t state = static_cast<uint64_t>(curve) * 702395077ull + 915488749ull;
    if (f.hue > 0.0f) {
        h = wrapHue(h + curveNormal<Math>(state) * f.hue * 0.33333334f);
    }
    if (f.saturation > 0.0f)
        s = hd::clampTo(s + curveNormal<Math>(state) * f.saturation * 0.33333334f, 0.0f, 1.0f);
    if (f.value > 0.0f) v = hd::clampTo(v + curveNormal<Math>(state) * f.value * 0.33333334f, 0.0f, 1.0f);
    hsvToRgb(h, s, v, out);
    out[3] = f.map[3];
}

}  // namespace vorn::tex
