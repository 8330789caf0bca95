#pragma once
// The plug-in's 64-bit random chain (xorshift64*): a step is x ^= x >> 12, x ^= x << 25,
// x ^= x >> 27, then the product x * 0x2545F4914F6CDD1D, which is both the output and the new
// state. Uniforms from an output lie in (0, 1].

#include <cstdint>

namespace vorn::tex {

struct XorShift64Star {
    uint64_t x;
    explicit XorShift64Star(uint64_t seed) : x(seed) {}
    uint64_t next() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        x *= 0x2545F4914F6CDD1DULL;
        return x;
    }
    // (s >> 32) 2^-32 + 2^-33 in single precision.
    static float unit(uint64_t s) {
        return static_cast<float>(s >> 32) * 2.3283064365386963e-10f + 1.1641532182693481e-10f;
    }
    // s 2^-64 + 2^-65 in double precision.
    static double unitDouble(uint64_t s) {
        return static_cast<double>(s) * 5.421010862427522e-20 + 2.710505431213761e-20;
    }
};

}  // namespace vorn::tex
