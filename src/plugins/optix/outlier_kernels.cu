// The outlier kernels of the toolkit build, one thread per pixel.
#include "outlier_kernels.h"

__global__ void find_outliers(const float4* image, int width, int height, float* scores) {
    const int x = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x < width && y < height) vorn_outliers::findAt(image, width, height, scores, x, y);
}

__global__ void remove_outlier(float4* image, int width, int height, const float* scores, float threshold) {
    const int x = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x < width && y < height) vorn_outliers::removeAt(image, width, height, scores, threshold, x, y);
}

namespace vorn_outliers {
const void* findOutliersKernel() {
    return reinterpret_cast<const void*>(&find_outliers);
}
const void* removeOutlierKernel() {
    return reinterpret_cast<const void*>(&remove_outlier);
}
}  // namespace vorn_outliers
