#include "rgbe.h"

#include <cmath>
#include <cstring>

namespace vorn::out {

namespace {

constexpr float kSmallest = 1.0e-32f;
constexpr float kLargest = 0x1p127f;  // from here on the exponent byte would pass 255

unsigned char component(float c, float f) {
    if (!(c >= kSmallest)) return 0;  // below, negative or NaN
    const float v = c * f;
    return v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

float clean(float c) {
    return std::isnan(c) ? 0.0f : c;
}

}  // namespace

void encodeRgbe(float r, float g, float b, unsigned char out[4]) {
    r = clean(r), g = clean(g), b = clean(b);
    float v = r;
    if (g > v) v = g;
    if (b > v) v = b;
    if (v < kSmallest) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    if (v >= kLargest) {
        // Exponent byte 255 stands for 2^127: the mantissa bytes are taken at that scale.
        const float f = 256.0f / kLargest;
        out[0] = component(r, f);
        out[1] = component(g, f);
        out[2] = component(b, f);
        out[3] = 255;
        return;
    }
    // v = m 2^e with m in [0.5, 1): v is a normal float here, so its bits give m and e exactly
    // as frexp would, without the library call.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xffu) - 126;
    const uint32_t mantissa_bits = (bits & 0x807fffffu) | (126u << 23);
    float m;
    std::memcpy(&m, &mantissa_bits, sizeof m);
    const float f = m * (256.0f / v);
    out[0] = component(r, f);
    out[1] = component(g, f);
    out[2] = component(b, f);
    out[3] = static_cast<unsigned char>(e + 128);
}

void encodeRgbeRow(const float* pixels, int w, int stride, int first, unsigned char* out) {
    const float* p = pixels + first;
    for (int i = 0; i < w; ++i, p += stride, out += 4) encodeRgbe(p[0], p[1], p[2], out);
}

void decodeRgbe(const unsigned char in[4], float rgb[3]) {
    if (in[3] == 0) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    const float f = std::ldexp(1.0f, static_cast<int>(in[3]) - (128 + 8));
    for (int c = 0; c < 3; ++c) rgb[c] = (static_cast<float>(in[c]) + 0.5f) * f;
}

}  // namespace vorn::out
