#pragma once
// The path tracer's own upload of the environment image: a CUDA mipmapped array of RGBA floats
// with a texture object over it, the frame-parameter block with its importance table, and the
// release of that state and of device buffers. The back end's contexts of this build use it
// through PathTracerEnvironment.

#include <cstdint>
#include <string>

#include "gpu_environment.h"
#include "gpu_resources.h"
#include "gpu_status.h"
#include "launch_parameters.h"
#include "solmere_cuda/cuda_api.h"
#include "vorn/image.h"
#include "vorn/types.h"

class vornGPU_resources;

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
    vornGPU_status* status = nullptr;              // the context's sticky state
    vornGPU_resources* texture_manager = nullptr;  // its texture cache gives the backplate
    vornGPU_scene* launch_parameters = nullptr;    // receives the frame-parameter buffer's address
    DeviceBuffer frame_parameters;
    DeviceBuffer environment_table;
    cudaMipmappedArray_t array = nullptr;
    // Uploaded whole (24968 bytes): texture object, image size and its reciprocals, the settings'
    // values, the backplate and the table's address.
    vornGPU_environment block{};
    // The settings value that decides whether the image is loaded again; not uploaded.
    float reload_key = 1.0f;
    std::string backplate_name;
};

// The pixel conversion of the environment's levels is the back end's.
using vorn_optix::convertEnvironmentPixels;

// Puts a loaded image onto the device: its size into the block, its levels into a new mipmapped
// array and a texture object over it. Level 0 comes from the image's data, the further levels
// from its RGBA float levels. An image without its MIP levels is prepared first. A failure says
// "Error setting up environment!" and answers false, keeping what was there before.
bool uploadEnvironmentImage(EnvironmentState& state, vornImage& image);

// The active camera's environment image onto the device: its shader initialised on the RT API's
// ray, its settings read (nothing happens when that fails or the image is missing), the image
// loaded, uploaded as above and released, the settings values kept with it, the frame
// parameters filled and uploaded and their address given to the launch parameters (recorded in
// the state). False when nothing new was uploaded.
bool uploadEnvironment(EnvironmentState& state, vornScene* scene, vornGPU_scene* launchParameters);

// The frame parameters from the active camera's settings: the importance table into the
// state's own buffer and, with `reload`, a changed reload key first uploading the environment
// again and the whole block copied to the device (while the state is usable).
void updateFrameParameters(EnvironmentState& state, vornScene* scene, vornGPU_scene* launchParameters,
                           bool reload);

// Destroys the texture, frees both device buffers and the array (each once).
void releaseEnvironment(EnvironmentState& state, vornScene* scene);
// Takes the texture manager and launch parameters, forgets the array, frees both buffers.
void resetEnvironment(EnvironmentState& state, vornScene* scene, vornGPU_resources* textureManager,
                      vornGPU_scene* launchParameters);

// A context's environment in this build: set up with reset and upload, rebuilt and torn down
// with release, refreshed on scene updates.
class PathTracerEnvironment final : public vornOptix_environment {
public:
    ~PathTracerEnvironment() override;
    void attach(vornGPU_status* status, vornGPU_scene* params) override {
        state_.status = status;
        params_ = params;
    }
    void create_block(vornScene* scene, vornGPU_resources* store) override {
        store_ = store;
        resetEnvironment(state_, scene, store, params_);
    }
    void release(vornScene* scene) override { releaseEnvironment(state_, scene); }
    uint64_t block_address() const override {
        return reinterpret_cast<uint64_t>(state_.frame_parameters.address);
    }
    bool update_mapping(vornScene* scene) override;
    void load(vornScene* scene) override { uploadEnvironment(state_, scene, params_); }
    void refresh(vornScene* scene, bool upload) override {
        updateFrameParameters(state_, scene, params_, upload);
    }
    const EnvironmentState& state() const { return state_; }

private:
    EnvironmentState state_;
    vornGPU_scene* params_ = nullptr;
};

}  // namespace vorn::gpupt
