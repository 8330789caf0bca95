#include "vorn/noise.h"

#include "vorn/noise_impl.h"

float vorn_noise(const vornVectorf& p) {
    return vorn::noise::noise(p.x, p.y, p.z);
}

vornVectorf vorn_noise3(const vornVectorf& p) {
    float v[3];
    vorn::noise::noise3(p.x, p.y, p.z, v);
    return {v[0], v[1], v[2]};
}

float vorn_turbulence(const vornVectorf& p, float size) {
    return vorn::noise::turbulence(p.x, p.y, p.z, size);
}

float vorn_smooth_step(float lower, float upper, float x) {
    return vorn::noise::smoothStep(lower, upper, x);
}

int vorn_cellular(const vornVectorf& p, int n, float* distances, vornVectorf* vectors, uint32_t* ids) {
    if (!distances || !vectors || !ids) return 0;
    float v[3 * vorn::noise::kMaxCellular];
    const int found = vorn::noise::cellular(p.x, p.y, p.z, n, distances, v, ids);
    const int written = n > vorn::noise::kMaxCellular ? vorn::noise::kMaxCellular : n;
    for (int k = 0; k < written; ++k) vectors[k] = {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
    return found;
}
