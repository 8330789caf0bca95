#pragma once
// Per-pixel work of the outlier removal, shared by the CUDA kernels, the CPU build's kernels and
// the host functions. Images are rows of RGBA floats without padding; one score per pixel.

#include "solmere_cuda/cuda_api.h"

#if defined(__CUDA_ARCH__)
#define VORN_OUTLIER_DIV(a, b) __fdividef((a), (b))
#define VORN_OUTLIER_SQRT(a) sqrtf(a)
#define VORN_OUTLIER_EXP(a) __expf(a)
#else
#include <cmath>
#define VORN_OUTLIER_DIV(a, b) ((a) / (b))
#define VORN_OUTLIER_SQRT(a) std::sqrt(a)
#define VORN_OUTLIER_EXP(a) std::exp(a)
#endif

namespace vorn_outliers {

constexpr int kRadius = 5;      // the neighbourhood is (2 x 5 + 1)^2 pixels, cut to the image
constexpr int kBlockSide = 16;  // threads per block side of the launches

__host__ __device__ __forceinline__ float luminance(const float4& p) {
    const float third = 1.0f / 3.0f;
    return p.x * third + p.y * third + p.z * third;
}

// How many standard deviations the pixel's luminance lies above its neighbourhood's mean.
__host__ __device__ __forceinline__ void findAt(const float4* image, int width, int height, float* scores,
                                                int x, int y) {
    const float l = luminance(image[y * width + x]);
    const int x0 = x - kRadius < 0 ? 0 : x - kRadius, x1 = x + kRadius >= width ? width - 1 : x + kRadius;
    const int y0 = y - kRadius < 0 ? 0 : y - kRadius, y1 = y + kRadius >= height ? height - 1 : y + kRadius;
    float n = 0, mean = 0, m2 = 0;
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j) {
            const float v = luminance(image[j * width + i]);
            n += 1;
            const float d = v - mean;
            mean += VORN_OUTLIER_DIV(d, n);
            m2 += d * (v - mean);
        }
    const float sigma = VORN_OUTLIER_SQRT(VORN_OUTLIER_DIV(m2, n - 1));
    float score = 0;
    if (sigma > 0.01f) {  // false for NaN (a single pixel) as well
        score = VORN_OUTLIER_DIV(l - mean, sigma);
        if (!(score > 0)) score = 0;
    }
    scores[y * width + x] = score;
}

__host__ __device__ __forceinline__ float weight(int d) {
    const float t = 3.0f * static_cast<float>(d) / 5.0f;
    return VORN_OUTLIER_EXP(-(t * t));
}

// Replaces an outlier by the Gaussian-weighted mean of the neighbours below the threshold. Only
// outliers are written and only non-outliers read, so all pixels can work in place.
__host__ __device__ __forceinline__ void removeAt(float4* image, int width, int height, const float* scores,
                                                  float threshold, int x, int y) {
    if (scores[y * width + x] < threshold) return;
    const int x0 = x - kRadius < 0 ? 0 : x - kRadius, x1 = x + kRadius >= width ? width - 1 : x + kRadius;
    const int y0 = y - kRadius < 0 ? 0 : y - kRadius, y1 = y + kRadius >= height ? height - 1 : y + kRadius;
    float sum = 0;
    float4 acc{0, 0, 0, 0};
    for (int i = x0; i <= x1; ++i)
        for (int j = y0; j <= y1; ++j) {
            if (!(scores[j * width + i] < threshold)) continue;
            const int dy = j > y ? j - y : y - j, dx = i > x ? i - x : x - i;
            const float w = weight(dy) * weight(dx);
            const float4 p = image[j * width + i];
            sum += w;
            acc.x += w * p.x;
            acc.y += w * p.y;
            acc.z += w * p.z;
            acc.w += w * p.w;
        }
    if (sum == 0) return;
    image[y * width + x] = float4{VORN_OUTLIER_DIV(acc.x, sum), VORN_OUTLIER_DIV(acc.y, sum),
                                  VORN_OUTLIER_DIV(acc.z, sum), VORN_OUTLIER_DIV(acc.w, sum)};
}

// The kernels as cudaLaunchKernel takes them (CUDA functions, or the CPU build's descriptions).
const void* findOutliersKernel();
const void* removeOutlierKernel();

}  // namespace vorn_outliers
