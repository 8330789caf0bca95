#pragma once
// Whether GPU rendering can run on this machine: the display driver's version (at least 451.82)
// together with the CUDA devices' compute capability (above 5.1).

#include <string>
#include <vector>

#include "vorn/gpu_info.h"

namespace vorn::gpupt {

// The oldest driver GPU rendering runs on, numbered major x 100 + minor.
constexpr unsigned kMinimumDriverVersion = 45182;

// Compute capability 5.2 or higher.
bool isUsableDevice(int major, int minor);

// No state: every call asks the driver and CUDA afresh.
class GpuInfo final : public vornGPU_info {
public:
    unsigned nvDriverVersion() override;
    int validDeviceStatus() override;
    std::vector<std::string> validDevices() override;
};

// The process-wide object vorn_gpu_info hands out.
GpuInfo& gpuInfo();

}  // namespace vorn::gpupt
