#pragma once
// What the GPU path tracer plug-in tells about the machine's GPUs without starting a renderer.
// The plug-in exports `vorn_gpu_info` (plain C name); it returns the plug-in's one process-wide
// object, never null, which the plug-in owns: callers never delete it.

#include <string>
#include <vector>

class vornGPU_info {
public:
    // The display driver's version times 100 (45182 for 451.82), or 0 when unreadable.
    virtual unsigned nvDriverVersion() = 0;
    // 0 a usable device and a recent enough driver, 1 no usable device, 2 driver too old,
    // 3 driver version unreadable.
    virtual int validDeviceStatus() = 0;
    // The names (UTF-8) of the usable devices, in device order.
    virtual std::vector<std::string> validDevices() = 0;
    virtual ~vornGPU_info() = default;
};

extern "C" vornGPU_info* vorn_gpu_info();
