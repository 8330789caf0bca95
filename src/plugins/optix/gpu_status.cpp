/*
 * Turns CUDA results into true or false and records failures in the context's shared status word.
 * The report is printed only while that word is below 2, so follow-up errors stay silent. The
 * device guard sends its own calls through the same check, so failing to read or restore a device
 * marks the context too.
 */
#include "gpu_status.h"

#include <sstream>

#include "vorn/messages.h"

std::string vornGPU_device_name() {
    int device = -1;
    if (cudaGetDevice(&device) != cudaSuccess) return "unknown";
    cudaDeviceProp prop;
    if (cudaGetDeviceProperties(&prop, device) != cudaSuccess) return "unknown";
    prop.name[sizeof(prop.name) - 1] = 0;
    return prop.name;
}

bool checkCuda(vornGPU_status* status, cudaError_t error) {
    if (error == cudaSuccess) return true;
    if (!status) return false;
    if (*status < VORN_GPU_FAILED) {
        std::ostringstream text;
        text << "Cuda error: " << cudaGetErrorName(error) << " (" << cudaGetErrorString(error) << ")\n"
             << "Device : " << vornGPU_device_name();
        vorn_critical("%s\n", text.str().c_str());
    }
    // An out-of-memory error overwrites an earlier failure, so 5 can become 3, but 3 never turns
    // into 5.
    if (error == cudaErrorMemoryAllocation)
        *status = VORN_GPU_OUT_OF_MEMORY;
    else if (*status < VORN_GPU_FAILED)
        *status = VORN_GPU_CALL_FAILED;
    return false;
}

bool checkCudaDriver(vornGPU_status* status, CUresult error) {
    if (error == CUDA_SUCCESS) return true;
    if (!status) return false;
    if (*status < VORN_GPU_FAILED) {
        std::ostringstream text;
        text << "Cuda error: " << static_cast<int>(error) << "\n"
             << "Device : " << vornGPU_device_name();
        vorn_critical("%s\n", text.str().c_str());
        *status = VORN_GPU_CALL_FAILED;
    }
    return false;
}

vornGPU_device_guard::vornGPU_device_guard(vornGPU_status* status) : status_(status) {
    known_ = checkCuda(status_, cudaGetDevice(&previous_));
}

vornGPU_device_guard::~vornGPU_device_guard() {
    if (switched_ && known_) checkCuda(status_, cudaSetDevice(previous_));
}

bool vornGPU_device_guard::select(int device) {
    // Set before the call, so the destructor restores a known previous device even when this
    // switch fails.
    switched_ = true;
    return checkCuda(status_, cudaSetDevice(device));
}
