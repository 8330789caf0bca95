#pragma once
// Pixel exchange between the renderer's device buffers and OpenGL 2D textures registered with
// CUDA, 16 bytes (four floats) a pixel. One object per process; registrations are kept by
// texture name.

#include <unordered_map>

#include "vorn/gpu.h"

struct cudaGraphicsResource;

namespace vorn::gpupt {

class GpuInterop final : public vornGPU_interop {
public:
    ~GpuInterop() override;
    // access: 0 read and write, 1 read only, 2 write discard.
    bool registerTexture(unsigned texture, int access) override;
    void unregisterTexture(unsigned texture) override;
    bool copyFromTexture(void* device, unsigned texture, int width, int height) override;
    bool copyToTexture(const void* device, unsigned texture, int width, int height) override;
    bool download(const void* device, void* host, size_t bytes) override;

private:
    std::unordered_map<unsigned, cudaGraphicsResource*> textures_;
};

GpuInterop& gpuInterop();

}  // namespace vorn::gpupt
