// The outlier kernels of the CPU build: the same per-pixel functions, called per thread.
#include "outlier_kernels.h"
#include "solmere_cuda/cuda_sim.h"

namespace vorn_outliers {
namespace {

void findBody(const dim3& block, const dim3& thread, const dim3& blockDim, const dim3&, void** args) {
    const int x = static_cast<int>(block.x * blockDim.x + thread.x);
    const int y = static_cast<int>(block.y * blockDim.y + thread.y);
    const float4* image = *static_cast<const float4**>(args[0]);
    const int width = *static_cast<int*>(args[1]), height = *static_cast<int*>(args[2]);
    float* scores = *static_cast<float**>(args[3]);
    if (x < width && y < height) findAt(image, width, height, scores, x, y);
}

void removeBody(const dim3& block, const dim3& thread, const dim3& blockDim, const dim3&, void** args) {
    const int x = static_cast<int>(block.x * blockDim.x + thread.x);
    const int y = static_cast<int>(block.y * blockDim.y + thread.y);
    float4* image = *static_cast<float4**>(args[0]);
    const int width = *static_cast<int*>(args[1]), height = *static_cast<int*>(args[2]);
    const float* scores = *static_cast<const float**>(args[3]);
    const float threshold = *static_cast<float*>(args[4]);
    if (x < width && y < height) removeAt(image, width, height, scores, threshold, x, y);
}

const cudaSimKernel kFind{"find_outliers", &findBody};
const cudaSimKernel kRemove{"remove_outlier", &removeBody};

}  // namespace

const void* findOutliersKernel() {
    return &kFind;
}
const void* removeOutlierKernel() {
    return &kRemove;
}

}  // namespace vorn_outliers
