#pragma once
// Random number generators of the photon tracer. They are fixed, small generators on purpose:
// chains are seeded from their index and pass, so a pass can be traced again exactly.

#include <cstdint>

namespace vorn::appm {

// Marsaglia's xorshift128.
struct Xorshift128 {
    uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;
    uint32_t next() {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ (t ^ (t >> 8));
        return w;
    }
};

// The process-wide generator of the first light assignment (one per loaded plug-in).
// Thread-safe; used from one thread at a time in practice.
uint32_t process_generator_next();

// The chain's scalar generator: x <- (12345 - 1043968403 x) AND 0x7FFFFFFF, result x / 2^31.
inline float chain_scalar_next(uint32_t& state) {
    state = (12345u - 1043968403u * state) & 0x7FFFFFFFu;
    return static_cast<float>(static_cast<double>(state) * (1.0 / 2147483648.0));
}

// Four linear congruential lanes stepped together; each step yields four numbers in [0, 1).
struct VectorGenerator {
    uint32_t lane[4];
    void step(float out[4]) {
        static constexpr uint32_t kMul[4] = {214013u, 17405u, 214013u, 69069u};
        static constexpr uint32_t kAdd[4] = {2531011u, 10395331u, 13737667u, 1u};
        for (int i = 0; i < 4; ++i) {
            lane[i] = kMul[i] * lane[i] + kAdd[i];
            out[i] = static_cast<float>(static_cast<double>(lane[i] >> 1) * (1.0 / 2147483648.0));
        }
    }
};

// Draws single numbers from a vector generator, stepping all lanes when the four are used up.
// Numbers left over when the drawer goes away are dropped.
class VectorDrawer {
public:
    explicit VectorDrawer(VectorGenerator& g) : g_(g) {}
    float next() {
        if (used_ == 4) {
            g_.step(buf_);
            used_ = 0;
        }
        return buf_[used_++];
    }

private:
    VectorGenerator& g_;
    float buf_[4] = {0, 0, 0, 0};
    int used_ = 4;
};

// v^exponent for v in [0, 1] through fast polynomial log2 and exp2; the result is in [0, 1].
float fast_pow01(float v, float exponent);

}  // namespace vorn::appm
