#include "gpu_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu_memory.h"
#include "gpu_texture_cache.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn_optix {

cudaTextureDesc environmentTextureDesc(int levels) {
    cudaTextureDesc texture = vorn::optix::baseTextureDescription();
    texture.addressMode[1] = cudaAddressModeClamp;
    texture.maxMipmapLevelClamp = static_cast<float>(levels - 1);
    return texture;
}

bool convertEnvironmentPixels(int32_t kind, int32_t channels, const void* pixels, uint64_t count,
                              float* out) {
    if (!pixels || !out) return false;
    if (kind == VORN_IMAGE_RGBE) {
        vorn::optix::decodeRgbe(static_cast<const uint8_t*>(pixels), count, out);
        for (uint64_t i = 0; i < count; ++i) out[4 * i + 3] = 0.0f;
        return true;
    }
    if (channels < 1 || channels > 4) return false;
    if (kind == VORN_IMAGE_FLOAT) {
        vorn::optix::expandFloats(static_cast<const float*>(pixels), count, channels, out);
        return true;
    }
    if (kind == VORN_IMAGE_RGB8) {
        const auto* in = static_cast<const uint8_t*>(pixels);
        const float s = 1.0f / 255.0f;
        for (uint64_t i = 0; i < count; ++i, in += channels, out += 4) {
            const float c0 = float(in[0]) * s;
            out[0] = c0;
            out[1] = channels > 1 ? float(in[1]) * s : c0;
            out[2] = channels > 2 ? float(in[2]) * s : c0;
            out[3] = channels > 3 ? float(in[3]) * s : 1.0f;
        }
        return true;
    }
    return false;
}

bool level_to_rgba(const vornImage& image, int level, vornGPU_level& out) {
    out = vornGPU_level{};
    if (level < 0 || level >= image.level_count() || level >= 31) return false;
    if (image.width <= 0 || image.height <= 0) return true;  // an empty image converts nothing
    // The image's levels halve down to one pixel, not to none.
    const int w = std::max(image.width >> level, 1), h = std::max(image.height >> level, 1);
    out.width = w;
    out.height = h;
    out.pitch = static_cast<uint64_t>(w) * 16;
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
    if (!source) return false;
    const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    auto* rgba = static_cast<float*>(vorn_malloc(pixels * 16));
    if (!rgba) return false;
    if (!convertEnvironmentPixels(kind, n, source, pixels, rgba)) {
        vorn_free(rgba);
        return false;
    }
    out.data = rgba;
    out.bytes = pixels * 16;
    out.elements = out.bytes / 4;
    return true;
}

bool uploadEnvironmentImage(vornGPU_status* status, const vornImage& image, cudaMipmappedArray_t& array,
                            cudaTextureObject_t& object) {
    array = nullptr;
    object = 0;
    auto fail = [&] {
        vorn_critical("Error setting up environment!\n");
        if (array) checkCuda(status, cudaFreeMipmappedArray(array));
        array = nullptr;
        return false;
    };
    if (image.width <= 0 || image.height <= 0) return fail();
    const int levels = std::max(image.level_count(), 1);
    const cudaChannelFormatDesc format = cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
    if (!checkCuda(status, cudaMallocMipmappedArray(&array, &format,
                                                    make_cudaExtent(static_cast<size_t>(image.width),
                                                                    static_cast<size_t>(image.height), 0),
                                                    static_cast<unsigned>(levels), 0))) {
        array = nullptr;
        return fail();
    }
    for (int i = 0; i < levels; ++i) {
        vornGPU_level level;
        bool ok = level_to_rgba(image, i, level) && level.data;
        cudaArray_t target = nullptr;
        ok = ok && checkCuda(status, cudaGetMipmappedArrayLevel(&target, array, static_cast<unsigned>(i)));
        ok = ok && checkCuda(status,
                             cudaMemcpy2DToArray(target, 0, 0, level.data, level.pitch, level.pitch,
                                                 static_cast<size_t>(level.height), cudaMemcpyHostToDevice));
        vorn_free(level.data);
        if (!ok) return fail();
    }
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeMipmappedArray;
    resource.res.mipmap.mipmap = array;
    const cudaTextureDesc texture = environmentTextureDesc(levels);
    if (!checkCuda(status, cudaCreateTextureObject(&object, &resource, &texture, nullptr))) {
        object = 0;
        return fail();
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

void vornGPU_resources::releaseAll(vornScene*) {
    records_.clear();
}
void vornGPU_resources::begin() {
    records_.clear();
}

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

void vornGPU_resources::releaseMaterial(uint32_t material) {
    records_.erase(material);
}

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

uint64_t vornGPU_resources::recordPointer(uint32_t material) const {
    return pointer({0, material, -1, 0});
}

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
int32_t vornGPU_resources::programKind(int32_t index) const {
    return programs_ ? programs_->programKind(index) : 1;
}
bool vornGPU_resources::isTextureProgram(const char* name) const {
    return programs_ && name && programs_->isTextureProgram(name);
}

bool vornGPU_resources::loadTexture(vornScene* scene, const char* name) {
    return textures_ && name && textures_->loadTexture(scene, name);
}
bool vornGPU_resources::createVolumeTexture(vornScene* scene, const char* name, const float* data, int width,
                                            int height, int depth) {
    return textures_ && name && data &&
           textures_->createVolumeTexture(scene, name, data, width, height, depth);
}
void vornGPU_resources::dropTextureUses(uint32_t material) {
    if (textures_) textures_->dropTextureUses(material);
}
vornGPU_texture_record* vornGPU_resources::findTexture(const char* name) {
    return textures_ && name ? textures_->findTexture(name) : nullptr;
}

uint64_t vornGPU_resources::createEnvironmentTexture(const vornImage* image) {
    if (!image || vornGPU_failed(status_) || image->width <= 0 || image->height <= 0) return 0;
    cudaMipmappedArray_t array = nullptr;
    cudaTextureObject_t object = 0;
    if (!vorn_optix::uploadEnvironmentImage(status_, *image, array, object)) return 0;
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
