#include "random.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace vorn::appm {

uint32_t process_generator_next() {
    static std::mutex mutex;
    static Xorshift128 generator;
    std::lock_guard<std::mutex> lock(mutex);
    return generator.next();
}

float fast_pow01(float v, float exponent) {
    if (!(v > 0.0f)) return 0.0f;
    // log2 v = exponent of v + log2 of its mantissa m in [1, 2).
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mbits, sizeof m);
    const float log2m = ((0.204446f * m - 1.0491306f) * m + 2.2833028f) * (m - 1.0f);
    float y = exponent * (static_cast<float>(e) + log2m);
    if (y < -127.0f) y = -127.0f;
    if (y > 128.0f) y = 128.0f;
    const float fl = std::floor(y);
    const float f = y - fl;
    const float p = (0.33718944f * f + 0.6576363f) * f + 1.0017247f;
    float r = std::ldexp(p, static_cast<int>(fl));
    if (r < 0.0f) r = 0.0f;
    if (r > 1.0f) r = 1.0f;
    return r;
}

}  // namespace vorn::appm
