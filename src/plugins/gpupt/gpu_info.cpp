/*
 * Finds out whether this machine can render on the GPU by asking the display driver library and
 * CUDA, and keeps nothing between calls. Each successful driver initialize is paired with an
 * unload before the function returns.
 */
#include "gpu_info.h"

#include "solmere_cuda/cuda_api.h"
#include "solmere_gpu_driver/gpu_driver.h"

namespace vorn::gpupt {

bool isUsableDevice(int major, int minor) {
    return major > 5 || (major == 5 && minor >= 2);
}

unsigned GpuInfo::nvDriverVersion() {
    if (gpu_driver::initialize() != 0) return 0;
    unsigned version = 0;
    char branch[64];
    const int result = gpu_driver::driverVersion(&version, branch, sizeof branch);
    gpu_driver::unload();
    return result == 0 ? version : 0;
}

// Returns 0 when a device qualifies, 1 when none does or the driver library finds no GPU, 2 for a
// driver below the minimum and 3 when its version cannot be read. The driver is judged before CUDA
// is called, so 2 says nothing about the devices.
int GpuInfo::validDeviceStatus() {
    if (gpu_driver::initialize() != 0) return 1;
    int gpus = 0;
    if (gpu_driver::physicalGpuCount(&gpus) != 0 || gpus <= 0) {
        gpu_driver::unload();
        return 1;
    }
    unsigned version = 0;
    char branch[64];
    const int result = gpu_driver::driverVersion(&version, branch, sizeof branch);
    gpu_driver::unload();
    if (result != 0) return 3;
    if (version < kMinimumDriverVersion) return 2;
    for (int ordinal = 0; ordinal < gpus; ++ordinal) {
        cudaDeviceProp properties{};
        if (cudaGetDeviceProperties(&properties, ordinal) == cudaSuccess &&
            isUsableDevice(properties.major, properties.minor))
            return 0;
    }
    return 1;
}

std::vector<std::string> GpuInfo::validDevices() {
    std::vector<std::string> names;
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess) return names;
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        cudaDeviceProp properties{};
        if (cudaGetDeviceProperties(&properties, ordinal) != cudaSuccess) continue;
        if (!isUsableDevice(properties.major, properties.minor)) continue;
        // Skipped devices leave no gap, so a position here can differ from the CUDA ordinal: if
        // ordinal 0 is too old, ordinal 1 becomes entry 0.
        names.emplace_back(properties.name);
    }
    return names;
}

GpuInfo& gpuInfo() {
    static GpuInfo info;
    return info;
}

}  // namespace vorn::gpupt
