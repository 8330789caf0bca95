#pragma once
// The status word of a GPU context and the checks every CUDA call of the back end goes through.
// 0 fresh, 1 ready, 3 a device allocation failed, 5 another GPU call failed; 2 or more means every
// GPU object of the context skips its further GPU calls. The first failure is reported once.

#include <cstdint>
#include <string>

#include "solmere_cuda/cuda_api.h"

using vornGPU_status = uint32_t;

enum : vornGPU_status {
    VORN_GPU_FRESH = 0,
    VORN_GPU_READY = 1,
    VORN_GPU_FAILED = 2,  // first failed value
    VORN_GPU_OUT_OF_MEMORY = 3,
    VORN_GPU_CALL_FAILED = 5,
};

// True when the word (if any) says that GPU work must be skipped.
inline bool vornGPU_failed(const vornGPU_status* status) {
    return status && *status >= VORN_GPU_FAILED;
}

// CUDA runtime results: true for success; otherwise reports (word below 2 only) and sets the word
// to 3 for an out-of-memory error, else to 5 unless it is already 2 or more. A null word is
// neither reported nor set.
bool checkCuda(vornGPU_status* status, cudaError_t error);
// CUDA driver results: the same without the out-of-memory case.
bool checkCudaDriver(vornGPU_status* status, CUresult error);

// The name of the current device for reports, "unknown" when the layer cannot give it.
std::string vornGPU_device_name();

// Makes devices current and restores the caller's device when it goes out of scope. A device that
// could not be read is not restored.
class vornGPU_device_guard {
public:
    explicit vornGPU_device_guard(vornGPU_status* status);
    ~vornGPU_device_guard();
    vornGPU_device_guard(const vornGPU_device_guard&) = delete;
    vornGPU_device_guard& operator=(const vornGPU_device_guard&) = delete;

    bool select(int device);
    int previous() const { return previous_; }

private:
    vornGPU_status* status_;
    int previous_ = -1;
    bool known_ = false;
    bool switched_ = false;
};
