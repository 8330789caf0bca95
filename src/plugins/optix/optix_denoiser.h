#pragma once
// The denoiser "optix": the OptiX AI denoiser (HDR model) over host arrays or OpenGL textures,
// optionally guided by albedo and normals, blended with the noisy input.

#include <cstdint>
#include <memory>

#include "gpu_buffer.h"
#include "optix_functions.h"
#include "vorn/gpu.h"

class vornOptix_interop;

class vornOptix_denoiser final : public vornDenoiser {
public:
    vornOptix_denoiser();
    ~vornOptix_denoiser() override;
    vornOptix_denoiser(const vornOptix_denoiser&) = delete;
    vornOptix_denoiser& operator=(const vornOptix_denoiser&) = delete;

    void set_alpha(bool alpha) override;
    void set_size(int width, int height) override;
    bool set_guides(int flags) override;
    void set_from_textures(int32_t fromTextures) override { from_textures_ = fromTextures; }
    bool set_input(int kind, bool alpha, const void* data) override;
    bool run(float blend, void* output) override;
    bool capability() const override { return false; }
    bool init(vornScene* scene) override;
    void release() override;

    OptixDenoiser handle() const { return handle_; }
    vornGPU_status status() const { return status_; }
    int32_t format(int kind) const;  // 1 colour, 2 albedo, 4 normal, 0 output

private:
    bool setup();
    // Pixel bytes of a layer as it is stored: textures always move 16 bytes per pixel.
    uint32_t stored_bytes(int32_t format) const;
    int32_t stored_format(int32_t format) const;
    vornGPU_buffer* buffer_for(int kind) const;

    vornScene* scene_ = nullptr;
    vornGPU_status status_ = VORN_GPU_FRESH;
    std::unique_ptr<vornOptix_functions> optix_;
    cudaStream_t stream_ = nullptr;
    OptixDeviceContext device_context_ = nullptr;
    OptixDenoiser handle_ = nullptr;
    vornGPU_buffer_ptr state_, scratch_, colour_, albedo_, normal_, output_;
    int32_t colour_format_, albedo_format_, normal_format_, output_format_;
    int32_t guides_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t from_textures_ = 0;
    vornGPU_interop* interop_ = nullptr;
    int32_t device_ = 0;
};

namespace vorn::optix {
// Registers the installer of "optix" with the scene's denoisers.
void registerDenoiser(vornScene* scene);
// The installer (instance size 152).
const vornInstaller& denoiserInstaller();
}  // namespace vorn::optix
