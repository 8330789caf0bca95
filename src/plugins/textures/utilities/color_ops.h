#pragma once
// The evaluations of the colour utility nodes on plain floats, shared by the CPU nodes and their
// GPU programs (compiled for the host and, under clang's CUDA mode, for the device). No library
// calls: builtins only, with the device's own power.

#include <stdint.h>

#if defined(__CUDA__)
#define VORN_HD __attribute__((host)) __attribute__((device)) inline
#else
#define VORN_HD inline
#endif

namespace vorn::tex::ops {

// 0 below 0 and for what is not a number, else at most 1.
VORN_HD float clamp01(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

VORN_HD float absf(float x) {
    return __builtin_fabsf(x);
}

VORN_HD float floorf_(float x) {
    return __builtin_floorf(x);
}

VORN_HD float powf_(float x, float y) {
#if defined(__CUDA__) && defined(__CUDA_ARCH__)
    if (x <= 0.0f) return x == 0.0f && y > 0.0f ? 0.0f : (y == 0.0f ? 1.0f : 0.0f);
    return __nvvm_ex2_approx_f(y * __nvvm_lg2_approx_f(x));
#else
    return __builtin_powf(x, y);
#endif
}

VORN_HD float mean3(float r, float g, float b) {
    return (g + r + b) * 0.33333334f;
}

// The check pattern of a mapping node: u lines red, v lines blue, odd cells white, even black.
VORN_HD void checkPattern(float u, float v, float* rgb) {
    const float fu = u - floorf_(u), fv = v - floorf_(v);
    if (fu < 0.05f || fu > 0.95f) {
        rgb[0] = 1.0f, rgb[1] = 0.25f, rgb[2] = 0.25f;
    } else if (fv < 0.05f || fv > 0.95f) {
        rgb[0] = 0.25f, rgb[1] = 0.25f, rgb[2] = 1.0f;
    } else {
        const int64_t cells = static_cast<int64_t>(floorf_(u)) + static_cast<int64_t>(floorf_(v));
        const float w = (cells & 1) ? 1.0f : 0.0f;
        rgb[0] = rgb[1] = rgb[2] = w;
    }
}

// Hue shift and saturation, value, tint and contrast of an RGBA colour (in and out may alias).
VORN_HD void colorAdjust(const float* c, const float* colorize, float hue, float saturation, float value,
                         float contrast, float* out) {
    const float r = c[0], g = c[1], b = c[2], a = c[3];
    float K = g >= b ? 0.0f : -1.0f;
    const float g1 = g > b ? g : b, b1 = g < b ? g : b;
    if (r < g1) K = -0.33333334f - K;
    const float r2 = g1 > r ? g1 : r, g2 = g1 < r ? g1 : r;
    const float D = r2 - (g2 < b1 ? g2 : b1);
    const float H = absf(K + (g2 - b1) / (6.0f * D + 1e-20f));
    const float S = D / (r2 + 1e-20f);
    const float V = r2;
    float h = H + hue;
    h = h - floorf_(h);
    const float s = clamp01(S * saturation);
    float rgb[3] = {clamp01(absf(6.0f * h - 3.0f) - 1.0f), clamp01(2.0f - absf(6.0f * h - 2.0f)),
                    clamp01(2.0f - absf(6.0f * h - 4.0f))};
    for (int k = 0; k < 3; ++k) {
        rgb[k] = ((rgb[k] - 1.0f) * s + 1.0f) * V * colorize[k] * value;
        if (contrast >= 0.0f && contrast != 1.0f) rgb[k] = powf_(rgb[k], contrast);
    }
    out[0] = clamp01(rgb[0]), out[1] = clamp01(rgb[1]), out[2] = clamp01(rgb[2]), out[3] = a;
}

VORN_HD void colorInvert(const float* c, float* out) {
    out[0] = 1.0f - c[0], out[1] = 1.0f - c[1], out[2] = 1.0f - c[2], out[3] = c[3];
}

// The soft key mask of a colour against a key: 1 near the key, 0 far from it (or the reverse).
VORN_HD float colorDistance(const float* source, const float* key, float thresholdDistance,
                            float inverseFuzziness, bool invert) {
    const float dr = source[0] - key[0], dg = source[1] - key[1], db = source[2] - key[2];
    const float d = __builtin_sqrtf(dr * dr + dg * dg + db * db);
    const float v = clamp01((d - thresholdDistance) * inverseFuzziness);
    return invert ? v : 1.0f - v;
}

// The channel, mean or luminance of an RGBA, clamped to the input range and remapped.
VORN_HD float convertRgbaToFloat(const float* c, int32_t mode, float inputFrom, float inputTo,
                                 float outputFrom, bool smooth, float smoothScale, float outputRange,
                                 float remapSlope, float remapOffset) {
    float v;
    if (mode >= 0 && mode <= 3)
        v = c[mode];
    else if (mode == 6)
        v = mean3(c[0], c[1], c[2]);
    else
        v = 0.7152f * c[1] + 0.2126f * c[0] + 0.0722f * c[2];
    const float x = (v < inputFrom || v != v) ? inputFrom : (inputTo < v ? inputTo : v);
    if (smooth) {
        const float t = x * smoothScale;
        const float w = !(t >= 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : (3.0f - 2.0f * t) * t * t);
        return w * outputRange + outputFrom;
    }
    return x * remapSlope + remapOffset;
}

// The colour passed through with its alpha scaled by a mask taken from a second RGBA.
VORN_HD void edgeMask(const float* color, const float* alpha, int32_t maskMode, float* out) {
    float m = 1.0f;
    if (maskMode == 1)
        m = alpha[3];
    else if (maskMode == 2)
        m = mean3(alpha[0], alpha[1], alpha[2]);
    else if (maskMode == 3)
        m = 1.0f - mean3(alpha[0], alpha[1], alpha[2]);
    out[0] = color[0], out[1] = color[1], out[2] = color[2], out[3] = m * color[3];
}

// Blend modes of the colour blend.
enum : int32_t {
    kBlendNormal = 0,
    kBlendDifference = 1,
    kBlendMultiply = 2,
    kBlendScreen = 3,
    kBlendOverlay = 4,
    kBlendSoftLight = 5,
    kBlendHardLight = 6,
    kBlendDarken = 7,
    kBlendLighten = 8,
    kBlendBurn = 9,
    kBlendSum = 10,
};

// One channel of the blended colour of source s over background b.
VORN_HD float blendChannel(int32_t mode, float s, float b) {
    switch (mode) {
        case kBlendDifference:
            return absf(s - b);
        case kBlendMultiply:
            return s * b;
        case kBlendScreen:
            return s + b - s * b;
        case kBlendOverlay:
            return b > 0.5f ? s * (2.0f * b) : s + (2.0f * b - 1.0f) - s * (2.0f * b - 1.0f);
        case kBlendSoftLight:
            return (1.0f - 2.0f * b) * s * s + (2.0f * s) * b;
        case kBlendHardLight:
            return s > 0.5f ? (2.0f * s) * b : b + (2.0f * s - 1.0f) - b * (2.0f * s - 1.0f);
        case kBlendDarken:
            return s < b ? s : b;
        case kBlendLighten:
            return s > b ? s : b;
        case kBlendBurn: {
            if (!(s > 0.0f)) return 0.0f;
            float q = (1.0f - b) / s;
            if (q != q || q > 1.0f) q = 1.0f;
            return 1.0f - q;
        }
        case kBlendSum:
            return s + b;
        default:
            return s;
    }
}

// The composite of source over background by their alphas, before the mask: colour and alpha A.
VORN_HD void blendComposite(const float* source, const float* background, int32_t mode, float sourceAlpha,
                            float backgroundAlpha, float* out) {
    const float As = sourceAlpha * source[3], Ab = backgroundAlpha * background[3];
    const bool some = (As != 0.0f && As == As) || (Ab != 0.0f && Ab == Ab);
    if (!some) {
        out[0] = background[0], out[1] = background[1], out[2] = background[2], out[3] = 0.0f;
        return;
    }
    const float A = (1.0f - As) * Ab + As;
    const float f = A > 0.0f ? As / A : As;
    for (int k = 0; k < 3; ++k) {
        const float X = blendChannel(mode, source[k], background[k]);
        out[k] = ((1.0f - Ab) * source[k] + Ab * X) * f + (1.0f - f) * background[k];
    }
    out[3] = A;
}

// The last steps of the blend: the mask m (already from the clipping mask, inverted and clipped
// by the source's alpha) times the global alpha, and the clamps.
VORN_HD void blendFinish(float m, float alpha, float* rgba) {
    m = m * alpha;
    rgba[0] = clamp01(rgba[0]), rgba[1] = clamp01(rgba[1]), rgba[2] = clamp01(rgba[2]);
    rgba[3] = clamp01(m * rgba[3]);
}

}  // namespace vorn::tex::ops
