#include "byte_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vorn::gpupt {

namespace {

inline uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

inline float floatOf(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The bodies are inline so that the frame loop below vectorises.
inline float log2Bits(float v) {
    const uint32_t bits = bitsOf(v);
    const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xffu) - 127);
    const float m = floatOf((bits & 0x7fffffu) | 0x3f800000u);
    return ((0.204446f * m - 1.0491306f) * m + 2.2833028f) * (m - 1.0f) + e;
}

inline float exp2Bits(float y) {
    float k = y - 0.5f;
    k = std::min(std::max(k, -127.0f), 128.0f);
    // Round to the nearest integer through the float's own rounding (|k| is far below 2^22).
    k = (k + 12582912.0f) - 12582912.0f;
    const float f = y - k;
    const int32_t exponent = static_cast<int32_t>(k) + 127;
    const float scale = floatOf(static_cast<uint32_t>(exponent) << 23);  // 0 at -127, infinity at 128
    return ((0.33718944f * f + 0.6576363f) * f + 1.0017247f) * scale;
}

inline unsigned char byteOf(float value, float scale, float exponent) {
    float v = value * scale;
    v = std::max(v, 0.0f);  // NaN too becomes 0
    const float p = std::min(exp2Bits(exponent * log2Bits(v)), 1.0f);
    return static_cast<unsigned char>(static_cast<int32_t>(p * 255.99f));
}

}  // namespace

float fastLog2(float v) {
    return log2Bits(v);
}
float fastExp2(float y) {
    return exp2Bits(y);
}
unsigned char toByte(float value, float scale, float exponent) {
    return byteOf(value, scale, exponent);
}

void convertToBytes(const float* rgba, unsigned char* rgb, size_t pixels, float scale, float exponent) {
    // Runs of pixels: every float of the run converted in one straight loop (alpha too, unused),
    // then the three colour bytes of each pixel picked out.
    constexpr size_t kRun = 64;
    unsigned char bytes[kRun * 4];
    for (size_t first = 0; first < pixels; first += kRun) {
        const size_t n = pixels - first < kRun ? pixels - first : kRun;
        const float* in = rgba + first * 4;
        for (size_t i = 0; i < n * 4; ++i) bytes[i] = byteOf(in[i], scale, exponent);
        unsigned char* out = rgb + first * 3;
        for (size_t i = 0; i < n; ++i) {
            out[i * 3 + 0] = bytes[i * 4 + 0];
            out[i * 3 + 1] = bytes[i * 4 + 1];
            out[i * 3 + 2] = bytes[i * 4 + 2];
        }
    }
}

}  // namespace vorn::gpupt
