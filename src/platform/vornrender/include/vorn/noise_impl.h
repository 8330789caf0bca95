#pragma once
// The core's solid noise, header-only so that the host and the GPU programs compute the same
// values: no library calls, no tables, no state. The exported functions (vorn/noise.h) call this.
//
//  - noise(x, y, z): gradient noise, zero at the lattice points, about zero-mean, in [-1, 1].
//  - turbulence(x, y, z, size): sum over octaves i = 0, 1, ... while 2^-i >= size (at most 16;
//    every octave when size <= 0) of |noise(2^i p)| 2^-i.
//  - cellular: the n nearest feature points (one per unit lattice cell), nearest first, with their
//    distances, the vectors from the point to them and 32-bit ids that belong to the feature.
// Lattice coordinates are taken as floors in floating point and clamped to +-2^30 (NaN: 0) before
// they become integers; a point that is not finite gives noise 0 and no cellular features.

#include <stdint.h>

#if defined(__CUDA__)
#define VORN_NOISE_FN __attribute__((host)) __attribute__((device)) inline
#else
#define VORN_NOISE_FN inline
#endif

namespace vorn::noise {

enum { kMaxOctaves = 16, kMaxCellular = 8 };

VORN_NOISE_FN bool finite(float v) {
    return v == v && v - v == 0.0f;
}

// Floor of v as a lattice index (see above).
VORN_NOISE_FN int32_t lattice(float v) {
    if (!(v == v)) return 0;
    float f = __builtin_floorf(v);
    if (f > 1073741824.0f) f = 1073741824.0f;
    if (f < -1073741824.0f) f = -1073741824.0f;
    return static_cast<int32_t>(f);
}

VORN_NOISE_FN uint32_t hash(int32_t x, int32_t y, int32_t z) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(z) * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Dot product of one of the twelve cube-edge gradients (picked by h) with (x, y, z).
VORN_NOISE_FN float grad(uint32_t h, float x, float y, float z) {
    switch (h % 12u) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x + z;
        case 5:
            return -x + z;
        case 6:
            return x - z;
        case 7:
            return -x - z;
        case 8:
            return y + z;
        case 9:
            return -y + z;
        case 10:
            return y - z;
        default:
            return -y - z;
    }
}

VORN_NOISE_FN float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

VORN_NOISE_FN float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// The cubic Hermite step 3t^2 - 2t^3 of t = (x - lower) / (upper - lower) clamped to [0, 1].
// Equal edges make it a plain step: 0 below the edge, 1 at and above it (NaN: 0).
VORN_NOISE_FN float smoothStep(float lower, float upper, float x) {
    if (lower == upper) return x >= lower ? 1.0f : 0.0f;
    float t = (x - lower) / (upper - lower);
    if (!(t > 0.0f)) return 0.0f;
    if (t > 1.0f) t = 1.0f;
    return t * t * (3.0f - 2.0f * t);
}

VORN_NOISE_FN float noise(float x, float y, float z) {
    if (!finite(x) || !finite(y) || !finite(z)) return 0.0f;
    const int32_t ix = lattice(x), iy = lattice(y), iz = lattice(z);
    const float fx = x - __builtin_floorf(x), fy = y - __builtin_floorf(y), fz = z - __builtin_floorf(z);
    const float u = fade(fx), v = fade(fy), w = fade(fz);
    const float n000 = grad(hash(ix, iy, iz), fx, fy, fz);
    const float n100 = grad(hash(ix + 1, iy, iz), fx - 1, fy, fz);
    const float n010 = grad(hash(ix, iy + 1, iz), fx, fy - 1, fz);
    const float n110 = grad(hash(ix + 1, iy + 1, iz), fx - 1, fy - 1, fz);
    const float n001 = grad(hash(ix, iy, iz + 1), fx, fy, fz - 1);
    const float n101 = grad(hash(ix + 1, iy, iz + 1), fx - 1, fy, fz - 1);
    const float n011 = grad(hash(ix, iy + 1, iz + 1), fx, fy - 1, fz - 1);
    const float n111 = grad(hash(ix + 1, iy + 1, iz + 1), fx - 1, fy - 1, fz - 1);
    float r = mix(mix(mix(n000, n100, u), mix(n010, n110, u), v),
                  mix(mix(n001, n101, u), mix(n011, n111, u), v), w);
    if (r > 1.0f) r = 1.0f;
    if (r < -1.0f) r = -1.0f;
    return r;
}

// Three decorrelated noises: the scalar noise at three far-apart offsets of the point.
VORN_NOISE_FN void noise3(float x, float y, float z, float* out) {
    out[0] = noise(x + 31.416f, y - 17.32f, z + 5.77f);
    out[1] = noise(x - 43.21f, y + 11.13f, z - 23.9f);
    out[2] = noise(x + 7.91f, y + 53.3f, z - 41.7f);
}

VORN_NOISE_FN float turbulence(float x, float y, float z, float size) {
    float sum = 0.0f, weight = 1.0f;
    for (int i = 0; i < kMaxOctaves; ++i) {
        if (size > 0.0f && weight < size) break;
        const float n = noise(x, y, z);
        sum += (n < 0.0f ? -n : n) * weight;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        weight *= 0.5f;
    }
    return sum;
}

// The n nearest features (n clamped to [0, kMaxCellular]); answers how many were written.
VORN_NOISE_FN int cellular(float x, float y, float z, int n, float* distances, float* vectors,
                           uint32_t* ids) {
    if (n > kMaxCellular) n = kMaxCellular;
    if (n <= 0) return 0;
    if (!finite(x) || !finite(y) || !finite(z)) {
        for (int k = 0; k < n; ++k) {
            distances[k] = 0.0f;
            vectors[3 * k] = vectors[3 * k + 1] = vectors[3 * k + 2] = 0.0f;
            ids[k] = 0;
        }
        return 0;
    }
    const int32_t ix = lattice(x), iy = lattice(y), iz = lattice(z);
    float best_d2[kMaxCellular];
    float best_v[3 * kMaxCellular];
    uint32_t best_id[kMaxCellular];
    int found = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int32_t cx = ix + dx, cy = iy + dy, cz = iz + dz;
                const uint32_t h = hash(cx, cy, cz);
                const uint32_t h2 = hash(cx ^ 0x55555555, cy, cz);
                const float vx =
                    static_cast<float>(cx) + static_cast<float>(h & 0xffffu) * (1.0f / 65536.0f) - x;
                const float vy = static_cast<float>(cy) + static_cast<float>(h >> 16) * (1.0f / 65536.0f) - y;
                const float vz =
                    static_cast<float>(cz) + static_cast<float>(h2 & 0xffffu) * (1.0f / 65536.0f) - z;
                const float d2 = vx * vx + vy * vy + vz * vz;
                if (found == n && !(d2 < best_d2[n - 1])) continue;
                int k = found < n ? found++ : n - 1;
                while (k > 0 && best_d2[k - 1] > d2) {
                    best_d2[k] = best_d2[k - 1];
                    best_v[3 * k] = best_v[3 * k - 3];
                    best_v[3 * k + 1] = best_v[3 * k - 2];
                    best_v[3 * k + 2] = best_v[3 * k - 1];
                    best_id[k] = best_id[k - 1];
                    --k;
                }
                best_d2[k] = d2;
                best_v[3 * k] = vx;
                best_v[3 * k + 1] = vy;
                best_v[3 * k + 2] = vz;
                best_id[k] = h ^ (h2 << 7);
            }
    for (int k = 0; k < found; ++k) {
        distances[k] = __builtin_sqrtf(best_d2[k]);
        vectors[3 * k] = best_v[3 * k];
        vectors[3 * k + 1] = best_v[3 * k + 1];
        vectors[3 * k + 2] = best_v[3 * k + 2];
        ids[k] = best_id[k];
    }
    return found;
}

}  // namespace vorn::noise
