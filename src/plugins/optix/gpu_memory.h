#pragma once
// The device-memory interface every device buffer consults before it allocates, and the small
// view of a device context that the memory manager waits on.

#include <cstdint>

#include "solmere_cuda/cuda_api.h"

// A device context as the memory manager sees it: its CUDA device, and the stream and completion
// event on which all of its GPU work runs in order.
class vornGPU_device_context {
public:
    virtual int cuda_device() const = 0;
    virtual cudaStream_t stream() const = 0;
    virtual cudaEvent_t completion_event() const = 0;
    // The OptiX device context that builds acceleration structures on this device (null: none).
    virtual struct OptixDeviceContext_t* optix_device_context() const { return nullptr; }

protected:
    ~vornGPU_device_context() = default;
};

class vornGPU_memory {
public:
    virtual ~vornGPU_memory() = default;
    // Makes room for `bytes` on the device (may evict other data); true when it then fits.
    virtual bool ensureFree(int device, uint64_t bytes) = 0;
    // ensureFree on the current device.
    virtual bool reserve(uint64_t bytes) = 0;
    virtual bool allocArray(cudaArray_t* array, const cudaChannelFormatDesc& format, size_t width) = 0;
    virtual bool allocArray2D(cudaArray_t* array, const cudaChannelFormatDesc& format, size_t width,
                              size_t height) = 0;
    virtual bool allocArray3D(cudaArray_t* array, const cudaChannelFormatDesc& format, cudaExtent extent) = 0;
    // The device with the most free memory.
    virtual unsigned bestDevice() = 0;
    // Waits until every registered context's work is done.
    virtual void synchronize() = 0;
};
