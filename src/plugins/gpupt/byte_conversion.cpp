#include "byte_conversion.h"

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

}  // namespace

float fastLog2(float v) {
    const uint32_t bits = bitsOf(v);
    const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xffu) - 127);
    const float m = floatOf((bits & 0x7fffffu) | 0x3f800000u);
    return ((0.204446f * m - 1.0491306f) * m + 2.2833028f) * (m - 1.0f) + e;
}

float fastExp2(float y) {
    float k = y - 0.5f;
    k = k < -127.0f ? -127.0f : (k > 128.0f ? 128.0f : k);
    // Round to the nearest integer through the float's own rounding (|k| is far below 2^22).
    k = (k + 12582912.0f) - 12582912.0f;
    const float f = y - k;
    const int32_t exponent = static_cast<int32_t>(k) + 127;
    const float scale = floatOf(static_cast<uint32_t>(exponent) << 23);  // 0 at -127, infinity at 128
    return ((0.33718944f * f + 0.6576363f) * f + 1.0017247f) * scale;
}

unsigned char toByte(float value, float scale, float exponent) {
    float v = value * scale;
    v = v > 0.0f ? v : 0.0f;
    float p = fastExp2(exponent * fastLog2(v));
    p = p < 1.0f ? p : 1.0f;
    return static_cast<unsigned char>(static_cast<int>(p * 255.99f));
}

void convertToBytes(const float* rgba, unsigned char* rgb, size_t pixels, float scale, float exponent) {
    for (size_t i = 0; i < pixels; ++i) {
        const float* in = rgba + i * 4;
        unsigned char* out = rgb + i * 3;
        out[0] = toByte(in[0], scale, exponent);
        out[1] = toByte(in[1], scale, exponent);
        out[2] = toByte(in[2], scale, exponent);
    }
}

}  // namespace vorn::gpupt
