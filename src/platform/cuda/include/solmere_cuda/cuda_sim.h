#pragma once
// The CPU build of the device layer: how kernels are described, and the interface through which
// tests set up simulated devices, count calls, make calls fail and read what the layer recorded.
// Nothing outside tests configures a device.

#include <cstddef>
#include <string>
#include <vector>

#include "solmere_cuda/cuda_api.h"

// A kernel of the CPU build: `body` is called once per thread of the launch with the thread's
// coordinates and the launch's argument pointers (as cudaLaunchKernel receives them).
struct cudaSimKernel {
    const char* name;
    void (*body)(const dim3& blockIdx, const dim3& threadIdx, const dim3& blockDim, const dim3& gridDim,
                 void** args);
};

namespace cuda_sim {

struct Device {
    std::string name;
    size_t totalMemory = 0;
    int major = 7;
    int minor = 5;
};

// A launch as the layer saw it.
struct Launch {
    std::string kernel;
    dim3 grid;
    dim3 block;
    size_t sharedMem = 0;
};

// A record of an array allocation (1D, 2D, 3D, or one level of a mipmapped array).
struct ArrayInfo {
    cudaChannelFormatDesc format{};
    cudaExtent extent{};  // height 0 for one-dimensional arrays, depth 0 below three dimensions
    unsigned int flags = 0;
    int device = -1;
    size_t bytes = 0;
};

struct TextureInfo {
    cudaResourceDesc resource{};
    cudaTextureDesc texture{};
    int device = -1;
};

// Replaces the configuration: frees everything the layer holds, clears counters, failures,
// violations and launches, and sets up the devices (all pairs may access each other unless
// setPeerAccess says otherwise). An empty list means no device, as on a machine without one.
SOLMERE_CUDA_API void configure(const std::vector<Device>& devices);
SOLMERE_CUDA_API void reset();  // configure({})
SOLMERE_CUDA_API void setPeerAccess(int device, int peer, bool allowed);

// Number of calls of the named function since the last configure (failed calls count).
SOLMERE_CUDA_API size_t callCount(const char* function);
SOLMERE_CUDA_API void resetCallCounts();
// The n-th next call (1 = the next one) of the named function fails with the error.
SOLMERE_CUDA_API void failCall(const char* function, int nth, cudaError_t error);

// Copies and frees that broke the rules (outside one allocation, unknown pointers), as texts.
SOLMERE_CUDA_API std::vector<std::string> violations();
SOLMERE_CUDA_API std::vector<Launch> launches();

// Bytes of device memory live on the device; number of live allocations in all.
SOLMERE_CUDA_API size_t liveBytes(int device);
SOLMERE_CUDA_API size_t liveAllocations();
// The device an allocation lies on, or -1.
SOLMERE_CUDA_API int deviceOf(const void* devicePointer);
// Bytes of device memory from the pointer to the end of its allocation (0 outside one).
SOLMERE_CUDA_API size_t bytesAfter(const void* devicePointer);

// Times the tests give events: cudaEventElapsedTime answers end minus start.
SOLMERE_CUDA_API void setEventTime(cudaEvent_t event, float milliseconds);
SOLMERE_CUDA_API bool eventRecorded(cudaEvent_t event);

SOLMERE_CUDA_API bool arrayInfo(cudaArray_const_t array, ArrayInfo* out);
// The bytes of an array (rows of width x element size, no padding).
SOLMERE_CUDA_API void* arrayData(cudaArray_const_t array);
SOLMERE_CUDA_API bool textureInfo(cudaTextureObject_t texture, TextureInfo* out);
// A texture fetch as a GPU program makes it (tex1D/tex2D/tex3D): coordinates as the object's
// description reads them, its address modes, filter and read mode; arrays of 8-bit unsigned,
// 32-bit signed or 32-bit float channels. Missing channels read 0 (alpha 1). False for an unknown
// object or a resource that is no array.
SOLMERE_CUDA_API bool sampleTexture(cudaTextureObject_t texture, float x, float y, float z, float4* out);

// OpenGL stand-in textures: registration succeeds only for a name made here.
SOLMERE_CUDA_API void glTexture(GLuint name, size_t width, size_t height, cudaChannelFormatDesc format);
SOLMERE_CUDA_API void* glTextureData(GLuint name);
// Live registrations of a stand-in texture, and the register flags of the last one found.
SOLMERE_CUDA_API size_t glRegistrations(GLuint name, unsigned* flags);

}  // namespace cuda_sim
