#include "gpu_devices.h"

#include "gpu_info.h"
#include "solmere_cuda/cuda_api.h"

namespace vorn::gpupt {

void GpuDevices::enumerate_if_needed() {
    if (enumerated_) return;
    changed_ = false;
    cudaFree(nullptr);  // starts the runtime
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess) count = 0;
    names_.clear();
    enabled_.clear();
    ordinals_.clear();
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        cudaDeviceProp properties{};
        if (cudaGetDeviceProperties(&properties, ordinal) != cudaSuccess) continue;
        if (!isUsableDevice(properties.major, properties.minor)) continue;
        names_.emplace_back(properties.name);
        enabled_.push_back(true);
        ordinals_.push_back(ordinal);
    }
    enumerated_ = true;
}

int GpuDevices::get_names(std::vector<std::string>& out) {
    enumerate_if_needed();
    if (&out != &names_) out = names_;
    return static_cast<int>(names_.size());
}

void GpuDevices::set_enabled(unsigned index, bool on) {
    enumerate_if_needed();
    if (index >= enabled_.size()) return;
    if (enabled_[index] != on) {
        changed_ = true;
        enabled_[index] = on;
    }
}

bool GpuDevices::is_enabled(unsigned index) {
    enumerate_if_needed();
    return index < enabled_.size() && enabled_[index];
}

int GpuDevices::device_ordinal(int index) {
    enumerate_if_needed();
    if (index < 0 || static_cast<size_t>(index) >= ordinals_.size()) return -1;
    return ordinals_[static_cast<size_t>(index)];
}

int GpuDevices::count() {
    enumerate_if_needed();
    return static_cast<int>(names_.size());
}

bool GpuDevices::take_changed() {
    const bool was = changed_;
    changed_ = false;
    return was;
}

int GpuDevices::primary_device() {
    return primary_;
}
void GpuDevices::set_primary_device(int device) {
    primary_ = device;
}

GpuDevices& gpuDevices() {
    static GpuDevices devices;
    return devices;
}

}  // namespace vorn::gpupt
