#include "gpu_interop.h"

namespace vorn_optix {
namespace {
void noBinding(unsigned, unsigned) {}
TextureBinder& binder() {
    static TextureBinder b = &noBinding;
    return b;
}
}  // namespace
void setTextureBinder(TextureBinder b) {
    binder() = b ? b : &noBinding;
}
TextureBinder textureBinder() {
    return binder();
}
}  // namespace vorn_optix

vornOptix_interop::~vornOptix_interop() {
    for (auto& [name, holder] : resources_)
        if (holder && holder->resource) cudaGraphicsUnregisterResource(holder->resource);
}

vornOptix_interop& vornOptix_interop::instance() {
    static vornOptix_interop object;
    return object;
}

bool vornOptix_interop::registerTexture(unsigned texture, int access) {
    if (resources_.count(texture)) return true;
    vorn_optix::textureBinder()(vorn_optix::kGlTexture2D, texture);
    const unsigned flags = access == 1   ? cudaGraphicsRegisterFlagsReadOnly
                           : access == 2 ? cudaGraphicsRegisterFlagsWriteDiscard
                                         : cudaGraphicsRegisterFlagsNone;
    auto holder = std::make_unique<Holder>();
    if (cudaGraphicsGLRegisterImage(&holder->resource, texture, vorn_optix::kGlTexture2D, flags) !=
        cudaSuccess)
        return false;  // the texture stays bound
    resources_[texture] = std::move(holder);
    vorn_optix::textureBinder()(vorn_optix::kGlTexture2D, 0);
    return true;
}

void vornOptix_interop::unregisterTexture(unsigned texture) {
    auto it = resources_.find(texture);
    if (it == resources_.end()) return;
    if (it->second && it->second->resource) cudaGraphicsUnregisterResource(it->second->resource);
    resources_.erase(it);
}

cudaArray_t vornOptix_interop::map(unsigned texture, cudaGraphicsResource_t* resource) {
    auto it = resources_.find(texture);
    if (it == resources_.end() || !it->second) return nullptr;
    *resource = it->second->resource;
    if (cudaGraphicsMapResources(1, resource, nullptr) != cudaSuccess) return nullptr;
    cudaArray_t array = nullptr;
    if (cudaGraphicsSubResourceGetMappedArray(&array, *resource, 0, 0) != cudaSuccess) {
        cudaGraphicsUnmapResources(1, resource, nullptr);  // a mapped resource is given back
        return nullptr;
    }
    return array;
}

bool vornOptix_interop::copyFromTexture(void* device, unsigned texture, int width, int height) {
    cudaGraphicsResource_t resource = nullptr;
    cudaArray_t array = map(texture, &resource);
    if (!array) return false;
    const size_t row = static_cast<size_t>(width) * 16;
    const bool ok = cudaMemcpy2DFromArray(device, row, array, 0, 0, row, static_cast<size_t>(height),
                                          cudaMemcpyDeviceToDevice) == cudaSuccess;
    const bool unmapped = cudaGraphicsUnmapResources(1, &resource, nullptr) == cudaSuccess;
    return ok && unmapped;
}

bool vornOptix_interop::copyToTexture(const void* device, unsigned texture, int width, int height) {
    cudaGraphicsResource_t resource = nullptr;
    cudaArray_t array = map(texture, &resource);
    if (!array) return false;
    const size_t row = static_cast<size_t>(width) * 16;
    const bool ok = cudaMemcpy2DToArray(array, 0, 0, device, row, row, static_cast<size_t>(height),
                                        cudaMemcpyDeviceToDevice) == cudaSuccess;
    const bool unmapped = cudaGraphicsUnmapResources(1, &resource, nullptr) == cudaSuccess;
    return ok && unmapped;
}

bool vornOptix_interop::download(const void* device, void* host, size_t bytes) {
    return cudaMemcpy(host, device, bytes, cudaMemcpyDeviceToHost) == cudaSuccess;
}
