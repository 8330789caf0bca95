#pragma once
// Simulated devices for the GPU back end's tests, and a stand-in device context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu_memory.h"
#include "solmere_cuda/cuda_sim.h"

namespace optix_test {

constexpr size_t MB = size_t(1) << 20;

// Configures devices for one test; at the end, no copy may have broken the layer's rules.
struct SimDevices {
    explicit SimDevices(std::vector<cuda_sim::Device> devices) { cuda_sim::configure(devices); }
    ~SimDevices() {
        for (const std::string& v : cuda_sim::violations()) ADD_FAILURE() << "device layer: " << v;
        cuda_sim::reset();
    }
    static SimDevices two() { return SimDevices({{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}}); }
};

inline int currentDevice() {
    int d = -1;
    cudaGetDevice(&d);
    return d;
}

class Context final : public vornGPU_device_context {
public:
    explicit Context(int device) : device_(device) {
        int previous = currentDevice();
        cudaSetDevice(device);
        cudaStreamCreateWithFlags(&stream_, cudaStreamNonBlocking);
        cudaEventCreateWithFlags(&event_, cudaEventDisableTiming);
        cudaSetDevice(previous);
    }
    int cuda_device() const override { return device_; }
    cudaStream_t stream() const override { return stream_; }
    cudaEvent_t completion_event() const override { return event_; }
    OptixDeviceContext_t* optix_device_context() const override { return optix; }

    OptixDeviceContext_t* optix = nullptr;  // set by tests that build acceleration structures

private:
    int device_;
    cudaStream_t stream_ = nullptr;
    cudaEvent_t event_ = nullptr;
};

}  // namespace optix_test
