#include "outliers.h"

#include <algorithm>
#include <cmath>

#include "outlier_kernels.h"

namespace vorn_outliers {

float threshold(float strength) {
    const float s = std::clamp(strength, 1e-5f, 1.0f);
    return 1.0f + 9.0f * 0.125f * std::fabs(std::log2(s));
}

dim3 grid(int width, int height) {
    return dim3(static_cast<unsigned>((width + kBlockSide - 1) / kBlockSide),
                static_cast<unsigned>((height + kBlockSide - 1) / kBlockSide), 1);
}

void findOutliersHost(const float4* image, int width, int height, float* scores) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) findAt(image, width, height, scores, x, y);
}

void removeOutliersHost(float4* image, int width, int height, const float* scores, float t) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) removeAt(image, width, height, scores, t, x, y);
}

void removeOutliersHost(std::vector<float4>& image, int width, int height, float strength) {
    if (!(strength > 0) || width <= 0 || height <= 0) return;
    std::vector<float> scores(static_cast<size_t>(width) * static_cast<size_t>(height));
    findOutliersHost(image.data(), width, height, scores.data());
    removeOutliersHost(image.data(), width, height, scores.data(), threshold(strength));
}

}  // namespace vorn_outliers

void removeOutliers(const float4* source, float4* destination, int width, int height, float strength,
                    vornGPU_status* status) {
    if (!(strength > 0)) return;
    vornGPU_status own = VORN_GPU_FRESH;
    if (!status) status = &own;
    if (vornGPU_failed(status) || width <= 0 || height <= 0) return;
    float t = vorn_outliers::threshold(strength);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!checkCuda(status, cudaMemcpyAsync(destination, source, pixels * sizeof(float4),
                                           cudaMemcpyDeviceToDevice, cudaStreamPerThread)))
        return;
    if (!checkCuda(status, cudaStreamSynchronize(cudaStreamPerThread))) return;
    float* scores = nullptr;
    if (!checkCuda(status, cudaMalloc(reinterpret_cast<void**>(&scores), pixels * sizeof(float))) || !scores)
        return;
    const dim3 grid = vorn_outliers::grid(width, height);
    const dim3 block(vorn_outliers::kBlockSide, vorn_outliers::kBlockSide, 1);
    float4* image = destination;
    void* findArgs[] = {&image, &width, &height, &scores};
    // The second pass reads the scores and, when the first failed, must not run.
    if (checkCuda(status,
                  cudaLaunchKernel(vorn_outliers::findOutliersKernel(), grid, block, findArgs, 0, nullptr)) &&
        checkCuda(status, cudaDeviceSynchronize())) {
        void* removeArgs[] = {&image, &width, &height, &scores, &t};
        if (checkCuda(status, cudaLaunchKernel(vorn_outliers::removeOutlierKernel(), grid, block, removeArgs,
                                               0, nullptr)))
            checkCuda(status, cudaDeviceSynchronize());
    }
    checkCuda(status, cudaFree(scores));
}
