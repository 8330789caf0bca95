#include "environment_upload.h"

#include "gpu_resources.h"
#include "launch_parameters.h"
#include "vorn/camera.h"
#include "vorn/environment_settings.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn::gpupt {

void releaseDeviceBuffer(DeviceBuffer& buffer) {
    if (buffer.address) {
        const cudaError_t error = cudaFree(buffer.address);
        if (error != cudaSuccess)
            vorn_critical("Cuda error: %s (%s)\n", cudaGetErrorName(error), cudaGetErrorString(error));
    }
    buffer.address = nullptr;
    buffer.size = 0;
}

bool uploadEnvironmentImage(EnvironmentState& state, vornImage& image) {
    vornGPU_status local = 0;
    vornGPU_status* status = state.status ? state.status : &local;
    if (!(image.flags & VORN_IMAGE_FLAG_MIPMAP)) image.initFiltering(2);
    if (image.width > 0 && image.height > 0) {
        state.block.width = image.width;
        state.block.height = image.height;
        state.block.inv_width = 1.0f / float(image.width);
        state.block.inv_height = 1.0f / float(image.height);
    }
    cudaMipmappedArray_t array = nullptr;
    cudaTextureObject_t object = 0;
    if (!vorn_optix::uploadEnvironmentImage(status, image, array, object)) return false;

    // The new environment replaces the one before.
    if (state.block.texture) checkCuda(status, cudaDestroyTextureObject(state.block.texture));
    if (state.array) checkCuda(status, cudaFreeMipmappedArray(state.array));
    state.array = array;
    state.block.texture = object;
    return true;
}

namespace {

vornGPU_status* statusOf(EnvironmentState& state, vornGPU_status& local) {
    return state.status ? state.status : &local;
}

// The buffer holding `bytes` bytes copied from `host` (a new block when the size changes).
bool uploadBuffer(vornGPU_status* status, DeviceBuffer& buffer, const void* host, uint64_t bytes) {
    if (buffer.size != bytes || !buffer.address) {
        releaseDeviceBuffer(buffer);
        if (vornGPU_failed(status)) return false;
        void* address = nullptr;
        if (!checkCuda(status, cudaMalloc(&address, bytes))) return false;
        buffer.address = address;
        buffer.size = bytes;
    }
    if (vornGPU_failed(status)) return false;
    return checkCuda(status, cudaMemcpy(buffer.address, host, bytes, cudaMemcpyHostToDevice));
}

}  // namespace

bool uploadEnvironment(EnvironmentState& state, vornScene* scene, vornGPU_scene* launchParameters) {
    if (launchParameters) state.launch_parameters = launchParameters;
    vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr;
    if (!api) return false;
    if (vornCamera* camera = vorn_camera_get(scene); camera && camera->init_shader)
        if (vornRay* ray = api->ray_get()) vorn_call_init_shader(ray, camera->init_shader);
    vornEnvironment_settings settings;
    if (!api->environment_settings_get(&settings, static_cast<unsigned>(-1), false)) return false;
    vornImage* image =
        settings.image_path ? vorn_image_load(scene, settings.image_path, true, nullptr) : nullptr;
    if (!image) return false;
    const bool uploaded = uploadEnvironmentImage(state, *image);
    vorn_image_free(scene, image, false);
    if (!uploaded) return false;
    state.block.value144 = settings.brightness;
    state.block.value148 = static_cast<uint32_t>(settings.ground_size);
    updateFrameParameters(state, scene, state.launch_parameters, false);
    vornGPU_status local = 0;
    if (uploadBuffer(statusOf(state, local), state.frame_parameters, &state.block, sizeof(state.block)) &&
        state.launch_parameters)
        state.launch_parameters->environment = reinterpret_cast<uint64_t>(state.frame_parameters.address);
    return true;
}

void updateFrameParameters(EnvironmentState& state, vornScene* scene, vornGPU_scene* launchParameters,
                           bool reload) {
    vornEnvironment_settings settings;
    vorn_optix::EnvironmentInputs in;
    if (!vorn_optix::readEnvironmentInputs(scene, settings, in)) return;
    if (reload && settings.environment_lookup != state.reload_key) {
        state.reload_key = settings.environment_lookup;
        uploadEnvironment(state, scene, launchParameters);
    }
    state.reload_key = settings.environment_lookup;
    vorn_optix::fillFrameBlock(scene, state.texture_manager, in, state.backplate_name, state.block);
    vornGPU_status local = 0;
    vornGPU_status* status = statusOf(state, local);
    if (const float* table = vorn_optix::environmentTable(settings, state.block)) {
        const uint64_t bytes = (uint64_t(state.block.width) + 1) * uint64_t(state.block.height) * 4;
        if (uploadBuffer(status, state.environment_table, table, bytes))
            state.block.table = reinterpret_cast<uint64_t>(state.environment_table.address);
    }
    if (reload && state.frame_parameters.address && !vornGPU_failed(status))
        checkCuda(status, cudaMemcpy(state.frame_parameters.address, &state.block, sizeof(state.block),
                                     cudaMemcpyHostToDevice));
}

void releaseEnvironment(EnvironmentState& state, vornScene*) {
    vornGPU_status local = 0;
    vornGPU_status* status = statusOf(state, local);
    if (state.block.texture) {
        checkCuda(status, cudaDestroyTextureObject(state.block.texture));
        state.block.texture = 0;
    }
    releaseDeviceBuffer(state.frame_parameters);
    releaseDeviceBuffer(state.environment_table);
    if (state.array) checkCuda(status, cudaFreeMipmappedArray(state.array));
    state.array = nullptr;
}

void resetEnvironment(EnvironmentState& state, vornScene*, vornGPU_resources* textureManager,
                      vornGPU_scene* launchParameters) {
    state.texture_manager = textureManager;
    state.launch_parameters = launchParameters;
    state.array = nullptr;
    releaseDeviceBuffer(state.frame_parameters);
    releaseDeviceBuffer(state.environment_table);
}

PathTracerEnvironment::~PathTracerEnvironment() = default;

bool PathTracerEnvironment::update_mapping(vornScene* scene) {
    vorn_optix::refreshBackplateMapping(scene, state_.backplate_name, state_.block);
    return true;
}

}  // namespace vorn::gpupt

std::unique_ptr<vornOptix_environment> vornOptix_make_environment() {
    return std::make_unique<vorn::gpupt::PathTracerEnvironment>();
}
