/*
 * Copies pixels between CUDA device memory and OpenGL textures, and from device memory to the
 * host. A texture must be registered before either texture copy, which finds its resource by
 * texture name, maps it for that one copy and unmaps it again. Failures come back as false.
 */
#include "gpu_interop.h"

#include "solmere_cuda/cuda_api.h"

namespace vorn::gpupt {

namespace {

constexpr GLenum kTexture2D = 0x0DE1;
constexpr size_t kPixelBytes = 16;

// Maps the texture's resource, runs the copy on its array and unmaps it again.
template <class Copy>
bool withArray(cudaGraphicsResource* resource, Copy copy) {
    if (cudaGraphicsMapResources(1, &resource, nullptr) != cudaSuccess) return false;
    cudaArray_t array = nullptr;
    bool ok = cudaGraphicsSubResourceGetMappedArray(&array, resource, 0, 0) == cudaSuccess && copy(array);
    // Runs even when the copy failed, because OpenGL must not use a texture while CUDA has it
    // mapped. A failed unmap turns a good copy into false.
    if (cudaGraphicsUnmapResources(1, &resource, nullptr) != cudaSuccess) ok = false;
    return ok;
}

}  // namespace

GpuInterop::~GpuInterop() = default;  // the driver is gone at process exit: nothing to unregister

bool GpuInterop::registerTexture(unsigned texture, int access) {
    // A repeated registration keeps the first resource and its access mode, even if access differs
    // this time. Unregister the texture first to change the mode.
    if (textures_.count(texture)) return true;
    unsigned flags = cudaGraphicsRegisterFlagsNone;
    if (access == 1) flags = cudaGraphicsRegisterFlagsReadOnly;
    if (access == 2) flags = cudaGraphicsRegisterFlagsWriteDiscard;
    cudaGraphicsResource* resource = nullptr;
    if (cudaGraphicsGLRegisterImage(&resource, texture, kTexture2D, flags) != cudaSuccess) return false;
    textures_[texture] = resource;
    return true;
}

void GpuInterop::unregisterTexture(unsigned texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    cudaGraphicsUnregisterResource(it->second);
    textures_.erase(it);
}

bool GpuInterop::copyFromTexture(void* device, unsigned texture, int width, int height) {
    auto it = textures_.find(texture);
    if (it == textures_.end() || !device || width <= 0 || height <= 0) return false;
    // Rows are tightly packed in device memory, so the pitch equals the row length: a width of
    // 1920 gives 1920 x 16 = 30720 bytes.
    const size_t row = static_cast<size_t>(width) * kPixelBytes;
    return withArray(it->second, [&](cudaArray_t array) {
        return cudaMemcpy2DFromArray(device, row, array, 0, 0, row, static_cast<size_t>(height),
                                     cudaMemcpyDeviceToDevice) == cudaSuccess;
    });
}

bool GpuInterop::copyToTexture(const void* device, unsigned texture, int width, int height) {
    auto it = textures_.find(texture);
    if (it == textures_.end() || !device || width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * kPixelBytes;
    return withArray(it->second, [&](cudaArray_t array) {
        return cudaMemcpy2DToArray(array, 0, 0, device, row, row, static_cast<size_t>(height),
                                   cudaMemcpyDeviceToDevice) == cudaSuccess;
    });
}

bool GpuInterop::download(const void* device, void* host, size_t bytes) {
    if (!device || !host) return false;
    return cudaMemcpy(host, device, bytes, cudaMemcpyDeviceToHost) == cudaSuccess;
}

GpuInterop& gpuInterop() {
    static GpuInterop interop;
    return interop;
}

}  // namespace vorn::gpupt
