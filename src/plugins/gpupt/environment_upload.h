#pragma once
// The path tracer's own upload of the environment image: a CUDA mipmapped array of RGBA floats
// with a texture object over it, and the release of that state and of device buffers.

#include <cstdint>

#include "gpu_status.h"
#include "solmere_cuda/cuda_api.h"
#include "vorn/image.h"
#include "vorn/types.h"

namespace vorn::gpupt {

struct DeviceBuffer {
    void* address = nullptr;
    uint64_t size = 0;
};

// Frees the buffer's memory when it has any; a failure is reported at once ("Cuda error: ...")
// and leaves every sticky state alone. Address and size are cleared in every case.
void releaseDeviceBuffer(DeviceBuffer& buffer);

// The environment of one OptiX context.
struct EnvironmentState {
    vornGPU_status* status = nullptr;  // the context's sticky state
    void* texture_manager = nullptr;   // used for the backplate
    void* launch_parameters = nullptr;
    DeviceBuffer frame_parameters;
    DeviceBuffer environment_table;
    cudaMipmappedArray_t array = nullptr;
    cudaTextureObject_t texture = 0;
    int32_t width = 0, height = 0;
    float inverse_width = 0.0f, inverse_height = 0.0f;
    // The two settings values kept with the image: brightness and ground size.
    float brightness = 0.0f;
    uint32_t ground_size = 0;
};

// RGBA floats of `count` pixels of an image's kind: RGBE (alpha 0), floats and bytes (scaled by
// 1/255) of 1 to 4 channels (grey fills green and blue, a second channel is green with channel 0
// as blue, alpha 1 below four channels). False for any other kind.
bool convertEnvironmentPixels(int32_t kind, int32_t channels, const void* pixels, uint64_t count, float* out);

// Puts a loaded image onto the device: its size into the state, its levels into a new mipmapped
// array and a texture object over it. Level 0 comes from the image's data, the further levels
// from its RGBA float levels. An image without its MIP levels is prepared first. A failure says
// "Error setting up environment!" and answers false, keeping what was there before.
bool uploadEnvironmentImage(EnvironmentState& state, vornImage& image);

// The active camera's environment image onto the device: its shader initialised on the RT API's
// ray, its settings read (nothing happens when that fails or the image is missing), the image
// loaded, uploaded as above and released, and the settings values kept with it. The launch
// parameters are recorded in the state. False when nothing new was uploaded.
bool uploadEnvironment(EnvironmentState& state, vornScene* scene, void* launchParameters);

// Destroys the texture, frees both device buffers and the array (each once).
void releaseEnvironment(EnvironmentState& state, vornScene* scene);
// Takes the texture manager and launch parameters, forgets the array, frees both buffers.
void resetEnvironment(EnvironmentState& state, vornScene* scene, void* textureManager,
                      void* launchParameters);

}  // namespace vorn::gpupt
