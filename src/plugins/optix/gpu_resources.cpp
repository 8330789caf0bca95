#include "gpu_resources.h"

#include <cmath>
#include <cstring>

#include "gpu_memory.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn_optix {

cudaTextureDesc environmentTextureDesc(int levels) {
    cudaTextureDesc texture{};
    texture.addressMode[0] = cudaAddressModeWrap;
    texture.addressMode[1] = cudaAddressModeClamp;
    texture.addressMode[2] = cudaAddressModeWrap;
    texture.filterMode = cudaFilterModeLinear;
    texture.readMode = cudaReadModeElementType;
    texture.sRGB = 0;
    texture.borderColor[0] = 1.0f;
    texture.normalizedCoords = 1;
    texture.maxAnisotropy = 1;
    texture.mipmapFilterMode = cudaFilterModePoint;
    texture.mipmapLevelBias = 0.0f;
    texture.minMipmapLevelClamp = 0.0f;
    texture.maxMipmapLevelClamp = static_cast<float>(levels - 1);
    return texture;
}

bool level_to_rgba(const vornImage& image, int level, vornGPU_level& out) {
    out = vornGPU_level{};
    if (level < 0 || level >= image.level_count() || level >= 31) return false;
    const int w = image.width >> level, h = image.height >> level;
    out.width = w;
    out.height = h;
    out.pitch = static_cast<uint64_t>(w) * 16;
    if (w <= 0 || h <= 0) return true;  // a level of zero size converts nothing
    // Level 0 comes from the image's own samples when it keeps them; further levels (and an image
    // that keeps its pixels only in its levels) are RGBA floats.
    const void* source = level == 0 ? image.data : nullptr;
    int32_t kind = image.kind;
    int n = image.channels;
    if (!source) {
        source = image.level_pixels(level);
        kind = VORN_IMAGE_FLOAT;
        n = 4;
    }
    if (!source || n < 1 || n > 4) return false;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* rgba = static_cast<float*>(vorn_malloc(pixels * 16));
    if (!rgba) return false;
    out.data = rgba;
    out.bytes = pixels * 16;
    out.elements = out.bytes / 4;
    if (kind == VORN_IMAGE_RGBE) {
        const auto* p = static_cast<const uint8_t*>(source);
        for (size_t i = 0; i < pixels; ++i, p += 4) {
            const float f = p[3] == 0 ? 0.0f : std::ldexp(1.0f, static_cast<int>(p[3]) - 136);
            rgba[4 * i] = p[3] ? f * (p[0] + 0.5f) : 0.0f;
            rgba[4 * i + 1] = p[3] ? f * (p[1] + 0.5f) : 0.0f;
            rgba[4 * i + 2] = p[3] ? f * (p[2] + 0.5f) : 0.0f;
            rgba[4 * i + 3] = 0.0f;
        }
    } else if (kind == VORN_IMAGE_FLOAT) {
        const auto* p = static_cast<const float*>(source);
        for (size_t i = 0; i < pixels; ++i, p += n) {
            rgba[4 * i] = p[0];
            rgba[4 * i + 1] = n >= 2 ? p[1] : p[0];
            rgba[4 * i + 2] = n >= 3 ? p[2] : p[0];
            rgba[4 * i + 3] = n == 4 ? p[3] : 1.0f;
        }
    } else if (kind == VORN_IMAGE_RGB8) {
        const auto* p = static_cast<const uint8_t*>(source);
        const float s = 1.0f / 255.0f;
        for (size_t i = 0; i < pixels; ++i, p += n) {
            rgba[4 * i] = p[0] * s;
            rgba[4 * i + 1] = (n >= 2 ? p[1] : p[0]) * s;
            rgba[4 * i + 2] = (n >= 3 ? p[2] : p[0]) * s;
            rgba[4 * i + 3] = n == 4 ? p[3] * s : 1.0f;
        }
    } else {
        vorn_free(rgba);
        out = vornGPU_level{};
        return false;
    }
    return true;
}

}  // namespace vorn_optix

vornGPU_resources::vornGPU_resources(vornGPU_status* status, vornGPU_memory* memory,
                                     vornGPU_object_marks* instances, vornGPU_program_source* programs,
                                     vornGPU_texture_source* textures)
    : status_(status), memory_(memory), instances_(instances), programs_(programs), textures_(textures) {}

vornGPU_resources::~vornGPU_resources() {
    records_.clear();
    buffers_.clear();
    while (!environment_textures_.empty()) releaseEnvironmentTexture(environment_textures_.begin()->first);
}

void vornGPU_resources::releaseAll(vornScene*) { records_.clear(); }
void vornGPU_resources::begin() { records_.clear(); }

vornGPU_resource_key vornGPU_resources::materialKey(uint32_t material, bool extra) {
    Records& r = records_[material];
    if (extra) {
        r.extras.push_back(make());
        return {0, material, static_cast<int32_t>(r.extras.size() - 1), 0};
    }
    r.main = make();  // frees the former main record
    return {0, material, -1, 0};
}

vornGPU_resource_key vornGPU_resources::newBuffer(int32_t kind) {
    const int32_t number = next_buffer_++;
    buffers_[number] = make();
    return {kind, static_cast<uint32_t>(-1), number, 0};
}

void vornGPU_resources::releaseBuffer(vornGPU_resource_key key) {
    if (key.kind == 1) buffers_.erase(key.index);
}

void vornGPU_resources::releaseMaterial(uint32_t material) { records_.erase(material); }

uint64_t vornGPU_resources::addRecord(uint32_t material, const void* data, size_t size) {
    vornGPU_buffer_ptr b = make();
    if (!vornGPU_failed(status_) && size > 0) {
        if (memory_) memory_->reserve(size);
        if (checkCuda(status_, cudaMalloc(&b->data, size))) {
            b->size = size;
            if (data) checkCuda(status_, cudaMemcpy(b->data, data, size, cudaMemcpyHostToDevice));
        } else {
            b->data = nullptr;
        }
    }
    const uint64_t address = vornGPU_failed(status_) ? 0 : reinterpret_cast<uint64_t>(b->data);
    records_[material].extras.push_back(std::move(b));
    return address;
}

vornGPU_buffer* vornGPU_resources::find(vornGPU_resource_key key) const {
    if (key.kind == 0) {
        auto it = records_.find(key.material);
        if (it == records_.end()) return nullptr;
        if (key.index == -1) return it->second.main.get();
        if (key.index >= 0 && static_cast<size_t>(key.index) < it->second.extras.size())
            return it->second.extras[static_cast<size_t>(key.index)].get();
        return nullptr;
    }
    if (key.kind == 1) {
        auto it = buffers_.find(key.index);
        return it == buffers_.end() ? nullptr : it->second.get();
    }
    return nullptr;
}

size_t vornGPU_resources::extraCount(uint32_t material) const {
    auto it = records_.find(material);
    return it == records_.end() ? 0 : it->second.extras.size();
}

bool vornGPU_resources::resize(vornGPU_resource_key key, size_t size) {
    vornGPU_buffer* b = find(key);
    if (!b) return false;
    b->resize(size);
    return true;
}

bool vornGPU_resources::upload(vornGPU_resource_key key, const void* data, size_t size) {
    vornGPU_buffer* b = find(key);
    if (!b) return false;
    if (vornGPU_failed(status_)) return true;
    // Into the buffer as it is sized; a buffer too small (or not yet sized) gets the size first.
    if (!b->data || b->size < size) b->resize(size);
    if (vornGPU_failed(status_) || !b->data || size == 0) return true;
    checkCuda(status_, cudaMemcpy(b->data, data, size, cudaMemcpyHostToDevice));
    return true;
}

uint64_t vornGPU_resources::pointer(vornGPU_resource_key key) const {
    vornGPU_buffer* b = find(key);
    return b ? reinterpret_cast<uint64_t>(b->data) : 0;
}

uint64_t vornGPU_resources::recordPointer(uint32_t material) const { return pointer({0, material, -1, 0}); }

void vornGPU_resources::clearMarkedObjects() {
    if (instances_) instances_->clearMarkedObjects();
}
void vornGPU_resources::markObject(int32_t id) {
    if (instances_) instances_->markObject(id);
}

int32_t vornGPU_resources::findProgram(const char* name) {
    return programs_ && name ? programs_->findProgram(name) : -1;
}
bool vornGPU_resources::compileProgram(vornScene* scene, const char* name, const void* code, uint32_t size,
                                       int32_t kind) {
    return programs_ && name && code && programs_->compileProgram(scene, name, code, size, kind);
}
int32_t vornGPU_resources::programKind(int32_t index) const { return programs_ ? programs_->programKind(index) : 1; }
bool vornGPU_resources::isTextureProgram(const char* name) const {
    return programs_ && name && programs_->isTextureProgram(name);
}

bool vornGPU_resources::loadTexture(vornScene* scene, const char* name) {
    return textures_ && name && textures_->loadTexture(scene, name);
}
bool vornGPU_resources::createVolumeTexture(vornScene* scene, const char* name, const float* data, int width,
                                            int height, int depth) {
    return textures_ && name && data && textures_->createVolumeTexture(scene, name, data, width, height, depth);
}
void vornGPU_resources::dropTextureUses(uint32_t material) {
    if (textures_) textures_->dropTextureUses(material);
}
vornGPU_texture_record* vornGPU_resources::findTexture(const char* name) {
    return textures_ && name ? textures_->findTexture(name) : nullptr;
}

uint64_t vornGPU_resources::createEnvironmentTexture(const vornImage* image) {
    if (!image || vornGPU_failed(status_) || image->width <= 0 || image->height <= 0) return 0;
    const int levels = image->level_count() > 0 ? image->level_count() : 1;
    const cudaChannelFormatDesc format = cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
    cudaMipmappedArray_t array = nullptr;
    if (!checkCuda(status_, cudaMallocMipmappedArray(&array, &format,
                                                     make_cudaExtent(static_cast<size_t>(image->width),
                                                                     static_cast<size_t>(image->height), 0),
                                                     static_cast<unsigned>(levels), 0)))
        return 0;
    for (int i = 0; i < levels; ++i) {
        vornGPU_level level;
        bool ok = vorn_optix::level_to_rgba(*image, i, level);
        cudaArray_t target = nullptr;
        ok = ok && checkCuda(status_, cudaGetMipmappedArrayLevel(&target, array, static_cast<unsigned>(i)));
        if (ok && level.data)
            ok = checkCuda(status_, cudaMemcpy2DToArray(target, 0, 0, level.data, level.pitch, level.pitch,
                                                        static_cast<size_t>(level.height),
                                                        cudaMemcpyHostToDevice));
        vorn_free(level.data);
        if (!ok) {
            vorn_critical("Error setting up environment!\n");
            checkCuda(status_, cudaFreeMipmappedArray(array));
            return 0;
        }
    }
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeMipmappedArray;
    resource.res.mipmap.mipmap = array;
    const cudaTextureDesc texture = vorn_optix::environmentTextureDesc(levels);
    cudaTextureObject_t object = 0;
    if (!checkCuda(status_, cudaCreateTextureObject(&object, &resource, &texture, nullptr))) {
        checkCuda(status_, cudaFreeMipmappedArray(array));
        vorn_critical("Error setting up environment!\n");
        return 0;
    }
    environment_textures_[object] = array;
    return object;
}

void vornGPU_resources::releaseEnvironmentTexture(uint64_t texture) {
    auto it = environment_textures_.find(texture);
    if (it == environment_textures_.end()) return;
    if (texture) checkCuda(status_, cudaDestroyTextureObject(texture));
    checkCuda(status_, cudaFreeMipmappedArray(it->second));
    environment_textures_.erase(it);
}
