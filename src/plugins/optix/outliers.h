#pragma once
// Removal of isolated pixels far brighter than their neighbourhood ("fireflies") from a frame.

#include <vector>

#include "gpu_status.h"

namespace vorn_outliers {

// 1 for strength 1, growing as the strength falls (strength clamped to [1e-5, 1]).
float threshold(float strength);

// The launches' grid for an image: blocks of 16 x 16 threads.
dim3 grid(int width, int height);

// Host versions of the two passes, on an image in host memory (the same per-pixel work).
void findOutliersHost(const float4* image, int width, int height, float* scores);
void removeOutliersHost(float4* image, int width, int height, const float* scores, float threshold);
// Both passes in place, as removeOutliers does on the device; nothing for strength <= 0.
void removeOutliersHost(std::vector<float4>& image, int width, int height, float strength);

}  // namespace vorn_outliers

// Copies the device image `source` to `destination` and removes outliers from the copy. Nothing
// happens for a strength of 0 or below, or when the word already says that GPU work is off.
// Failures go through checkCuda with the word (a word of its own when none is given, so that
// each call reports its first failure once); the destination then keeps the plain copy.
void removeOutliers(const float4* source, float4* destination, int width, int height, float strength,
                    vornGPU_status* status = nullptr);
