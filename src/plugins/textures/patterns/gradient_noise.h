#pragma once
// Seeded gradient noise in two and three dimensions: the improved interpolation and gradient set
// of Perlin's noise, with a lattice hash made of a multiply-and-add of the corner coordinates and
// xorshift64* steps instead of a permutation table, so that a 64-bit seed gives every texture
// instance its own noise. No tables, no state: host and device share it.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

// One xorshift64* step of h (the state is not kept).
VORN_HD uint64_t scrambleStep(uint64_t h) {
    uint64_t g = h ^ (h >> 12);
    g ^= g << 25;
    return (g ^ (g >> 27)) * 2685821657736338717ull;
}

// A node's seed parameter as a noise seed.
VORN_HD uint64_t noiseSeed(uint64_t x) {
    return scrambleStep(x);
}

// The gradient of selector h & 15 dotted with (x, y, z).
VORN_HD float gradientDot(uint64_t h, float x, float y, float z) {
    switch (static_cast<int>(h & 15u)) {
        case 0:
            return x + y;
        case 1:
            return y - x;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x + z;
        case 5:
            return z - x;
        case 6:
            return x - z;
        case 7:
            return -x - z;
        case 8:
            return y + z;
        case 9:
            return z - y;
        case 10:
            return y - z;
        case 11:
            return -y - z;
        case 12:
            return x + y;
        case 13:
            return z - y;
        case 14:
            return y - x;
        default:
            return -y - z;
    }
}

VORN_HD float gradientFade(float t) {
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}

// floor(v) as a 64-bit lattice index (NaN: 0; beyond the range: its end).
VORN_HD int64_t latticeFloor(float v) {
    if (!(v == v)) return 0;
    const float f = __builtin_floorf(v);
    if (f >= 9.2233720e18f) return INT64_MAX;
    if (f <= -9.2233720e18f) return INT64_MIN;
    return static_cast<int64_t>(f);
}

// The 2D corner term of lattice point (i, j) at the offset (x, y): the gradient takes a
// pseudo-random third coordinate of its own.
VORN_HD float gradientCorner2(uint64_t seed, int64_t i, int64_t j, float x, float y) {
    const uint64_t h0 = seed * 2120969693ull + static_cast<uint64_t>(i) * 702395077ull +
                        static_cast<uint64_t>(j) * 915488749ull;
    const uint64_t h2 = scrambleStep(scrambleStep(h0));
    const uint64_t h3 = scrambleStep(h2);
    const float z = static_cast<float>(h3 >> 32) * 2.3283064e-10f * 2.0f - 1.0f;
    return gradientDot(h2, x, y, z);
}

VORN_HD float gradientNoise2(uint64_t seed, float a, float b) {
    const float fi = __builtin_floorf(a), fj = __builtin_floorf(b);
    const int64_t i = latticeFloor(a), j = latticeFloor(b);
    const float x = a - fi, y = b - fj;
    const float c00 = gradientCorner2(seed, i, j, x, y);
    const float c01 = gradientCorner2(seed, i, j + 1, x, y - 1.0f);
    const float c10 = gradientCorner2(seed, i + 1, j, x - 1.0f, y);
    const float c11 = gradientCorner2(seed, i + 1, j + 1, x - 1.0f, y - 1.0f);
    const float u = gradientFade(x), v = gradientFade(y);
    const float e0 = c00 + (c10 - c00) * u;
    const float e1 = c01 + (c11 - c01) * u;
    return (e0 + (e1 - e0) * v) * 0.5f;
}

VORN_HD float gradientNoise3(uint64_t seed, float a, float b, float c) {
    const float fi = __builtin_floorf(a), fj = __builtin_floorf(b), fk = __builtin_floorf(c);
    const int64_t i = latticeFloor(a), j = latticeFloor(b), k = latticeFloor(c);
    const float x = a - fi, y = b - fj, z = c - fk;
    const uint64_t m = static_cast<uint64_t>(i) * 702395077ull + static_cast<uint64_t>(j) * 915488749ull +
                       static_cast<uint64_t>(k) * 2120969693ull + seed;
    float t[8];
    for (int n = 0; n < 8; ++n) {
        const int di = n & 1, dj = (n >> 1) & 1, dk = (n >> 2) & 1;
        const uint64_t h = scrambleStep(scrambleStep(m + static_cast<uint64_t>(di) * 702395077ull +
                                                     static_cast<uint64_t>(dj) * 915488749ull +
                                                     static_cast<uint64_t>(dk) * 2120969693ull));
        t[n] = gradientDot(h, x - static_cast<float>(di), y - static_cast<float>(dj),
                           z - static_cast<float>(dk));
    }
    const float u = gradientFade(x), v = gradientFade(y), w = gradientFade(z);
    const float x00 = t[0] + (t[1] - t[0]) * u, x10 = t[2] + (t[3] - t[2]) * u;
    const float x01 = t[4] + (t[5] - t[4]) * u, x11 = t[6] + (t[7] - t[6]) * u;
    const float y0 = x00 + (x10 - x00) * v, y1 = x01 + (x11 - x01) * v;
    return (y0 + (y1 - y0) * w) * 0.5f;
}

}  // namespace vorn::tex
