#pragma once
// The CUDA devices GPU rendering may use (compute capability above 5.1), each with an enabled
// flag. One list per process; the plug-in's entry marks it for a fresh enumeration.

#include <string>
#include <vector>

#include "vorn/gpu.h"

namespace vorn::gpupt {

class GpuDevices final : public vornGPU_devices {
public:
    int get_names(std::vector<std::string>& out) override;
    void set_enabled(unsigned index, bool on) override;
    bool is_enabled(unsigned index) override;
    int device_ordinal(int index) override;
    int count() override;
    bool take_changed() override;  // no enumeration, no CUDA call
    int primary_device() override;
    void set_primary_device(int device) override;

    // The next query enumerates the devices again (every listed device enabled).
    void clear_enumerated() { enumerated_ = false; }

private:
    void enumerate_if_needed();

    std::vector<std::string> names_;
    std::vector<bool> enabled_;
    std::vector<int> ordinals_;
    bool enumerated_ = false;
    bool changed_ = false;
    int primary_ = 0;
};

GpuDevices& gpuDevices();

}  // namespace vorn::gpupt
