#pragma once
// The core's random generator (PCG32): small, fast, reproducible from a seed. Every thread has
// one; a caller may swap in its own through vornRay::random and put the original back.

#include <cstdint>

struct vornRandom {
    uint64_t state = 0x853c49e6748fea9bULL;
    uint64_t increment = 0xda3e39cb94b95bdbULL;

    void seed(uint64_t seed_value, uint64_t stream = 0) {
        state = 0;
        increment = (stream << 1u) | 1u;
        next();
        state += seed_value;
        next();
    }
    uint32_t next() {
        const uint64_t old = state;
        state = old * 6364136223846793005ULL + increment;
        const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((~rot + 1u) & 31));
    }
    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    double uniform_double() {
        const uint64_t hi = next(), lo = next();
        return static_cast<double>(((hi << 21) ^ lo) & ((1ULL << 53) - 1)) * (1.0 / 9007199254740992.0);
    }
};
