#pragma once
// Pixel exchange between device buffers and OpenGL textures: one process-wide object that
// registers textures with CUDA once and copies frames between device memory and their storage.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "solmere_cuda/cuda_api.h"
#include "vorn/gpu.h"

namespace vorn_optix {
constexpr unsigned kGlTexture2D = 0x0DE1;  // GL_TEXTURE_2D
// How a texture is bound before registration (target, texture). Without OpenGL a no-op; a
// program with an OpenGL context sets glBindTexture.
using TextureBinder = void (*)(unsigned target, unsigned texture);
void setTextureBinder(TextureBinder binder);
TextureBinder textureBinder();
}  // namespace vorn_optix

class vornOptix_interop final : public vornGPU_interop {
public:
    vornOptix_interop() = default;
    ~vornOptix_interop() override;
    vornOptix_interop(const vornOptix_interop&) = delete;
    vornOptix_interop& operator=(const vornOptix_interop&) = delete;

    bool registerTexture(unsigned texture, int access) override;
    void unregisterTexture(unsigned texture) override;
    bool copyFromTexture(void* device, unsigned texture, int width, int height) override;
    bool copyToTexture(const void* device, unsigned texture, int width, int height) override;
    bool download(const void* device, void* host, size_t bytes) override;
    size_t registered() const { return resources_.size(); }

    // The plug-in's object (made on first use, released at unload).
    static vornOptix_interop& instance();

private:
    struct Holder {
        cudaGraphicsResource_t resource = nullptr;
    };
    cudaArray_t map(unsigned texture, cudaGraphicsResource_t* resource);
    std::unordered_map<unsigned, std::unique_ptr<Holder>> resources_;
};
