/*
 * Turns host images, numeric arrays and float volumes into CUDA arrays with one texture object per
 * registered device, and keeps them by name. A loader checks the name, calls a creation function
 * and hands the result to store(). Each creation function passes a lambda to create(), which makes
 * the owner device current, runs the lambda to allocate and fill the array, then makes the objects
 * for the devices known at that moment, so devices are added before textures are loaded. A texture
 * under construction is held by a unique_ptr, so an early return releases what it already had.
 */
#include "gpu_texture_cache.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "gpu_memory.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn::optix {

namespace {

// Host buffers of the conversions come from the core's allocator.
struct HostBlock {
    void* data = nullptr;
    explicit HostBlock(uint64_t bytes) {
        if (bytes <= std::numeric_limits<size_t>::max()) data = vorn_malloc(static_cast<size_t>(bytes));
    }
    ~HostBlock() { vorn_free(data); }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
};

// The product of the extents, or 0 when it (times `element` bytes) does not fit in 64 bits.
uint64_t elementsOf(uint64_t w, uint64_t h, uint64_t d, uint64_t element) {
    // Starting from the element size makes the overflow test cover bytes, not just elements. For 4
    // x 2 x 1 texels of 16 bytes, n goes 16, 64, 128, 128 and the result is 8. An extent of 0 also
    // gives 0, so callers refuse empty and oversized input with one test.
    uint64_t n = element;
    for (uint64_t e : {w, h, d}) {
        if (e != 0 && n > std::numeric_limits<uint64_t>::max() / e) return 0;
        n *= e;
    }
    return n / element;
}

const cudaChannelFormatDesc kFloat4 = {32, 32, 32, 32, cudaChannelFormatKindFloat};

// The two tables of the RGBE decoding: mantissa + 0.5 and 2^(e - 136), entry 0 zero.
struct RgbeTables {
    float mantissa[256];
    float exponent[256];
    RgbeTables() {
        for (int i = 0; i < 256; ++i) {
            mantissa[i] = static_cast<float>(i) + 0.5f;
            // The bias is 128 plus 8 more to divide the 8-bit mantissa by 256: mantissa 128 with
            // exponent 129 gives 128.5 * 2^-7, about 1.004. Exponent byte 0 means black, so its
            // factor is 0 whatever the mantissas are.
            exponent[i] = i == 0 ? 0.0f : std::ldexp(1.0f, i - 136);
        }
    }
};
const RgbeTables& rgbeTables() {
    static const RgbeTables tables;
    return tables;
}

}  // namespace

cudaTextureDesc baseTextureDescription() {
    cudaTextureDesc t{};
    t.addressMode[0] = t.addressMode[1] = t.addressMode[2] = cudaAddressModeWrap;
    t.filterMode = cudaFilterModeLinear;
    t.readMode = cudaReadModeElementType;
    t.sRGB = 0;
    t.borderColor[0] = 1.0f;
    t.normalizedCoords = 1;
    t.maxAnisotropy = 1;
    t.mipmapFilterMode = cudaFilterModePoint;
    t.mipmapLevelBias = 0.0f;
    t.minMipmapLevelClamp = 0.0f;
    t.maxMipmapLevelClamp = 99.0f;
    t.disableTrilinearOptimization = 0;
    return t;
}

// Two table lookups and a multiplication per channel avoid an ldexp per pixel. The output needs
// room for 4 * count floats.
void decodeRgbe(const uint8_t* pixels, uint64_t count, float* out) {
    const RgbeTables& t = rgbeTables();
    for (uint64_t i = 0; i < count; ++i, pixels += 4, out += 4) {
        const float e = t.exponent[pixels[3]];
        out[0] = t.mantissa[pixels[0]] * e;
        out[1] = t.mantissa[pixels[1]] * e;
        out[2] = t.mantissa[pixels[2]] * e;
        out[3] = 1.0f;
    }
}

// Missing colours repeat the first channel and a missing alpha becomes 255: the single channel 10
// gives (10, 10, 10, 255), the pair (10, 20) gives (10, 20, 10, 255). Pixels are tightly packed,
// without row padding.
void expandBytes(const uint8_t* pixels, uint64_t count, int channels, uint8_t* out) {
    if (channels == 3) {
        for (uint64_t i = 0; i < count; ++i, pixels += 3, out += 4) {
            out[0] = pixels[0];
            out[1] = pixels[1];
            out[2] = pixels[2];
            out[3] = 255;
        }
        return;
    }
    if (channels == 4) {
        std::memcpy(out, pixels, count * 4);
        return;
    }
    const auto c = static_cast<uint64_t>(channels);
    for (uint64_t i = 0; i < count; ++i, pixels += c, out += 4) {
        out[0] = pixels[0];
        out[1] = channels > 1 ? pixels[1] : pixels[0];
        out[2] = channels > 2 ? pixels[2] : pixels[0];
        out[3] = channels > 3 ? pixels[3] : 255;
    }
}

void expandFloats(const float* pixels, uint64_t count, int channels, float* out) {
    const auto c = static_cast<uint64_t>(channels);
    for (uint64_t i = 0; i < count; ++i, pixels += c, out += 4) {
        out[0] = pixels[0];
        out[1] = channels > 1 ? pixels[1] : pixels[0];
        out[2] = channels > 2 ? pixels[2] : pixels[0];
        out[3] = channels > 3 ? pixels[3] : 1.0f;
    }
}

// ---- textures ------------------------------------------------------------------------------

GpuArrayTexture::~GpuArrayTexture() {
    // The handles are released with their own device current, so the caller's device is noted
    // first and set again at the end if the query succeeded.
    int entry = 0;
    const bool known = cudaGetDevice(&entry) == cudaSuccess;
    bool arrayFreed = false;
    for (const auto& [device, object] : objects_) {
        checkCuda(status_, cudaSetDevice(device));
        // Entries of 0 are left by textureObject() calls on devices without an object and have
        // nothing to destroy.
        if (object) checkCuda(status_, cudaDestroyTextureObject(object));
        // On the owner the object goes before the array it reads. Clearing array_ keeps the
        // fallback below from freeing it again.
        if (device == owner_ && array_) {
            checkCuda(status_, cudaFreeArray(array_));
            array_ = nullptr;
            arrayFreed = true;
        }
    }
    // An array whose texture objects were never made is freed on its owner all the same.
    if (!arrayFreed && array_) {
        checkCuda(status_, cudaSetDevice(owner_));
        checkCuda(status_, cudaFreeArray(array_));
        array_ = nullptr;
    }
    if (known) cudaSetDevice(entry);
}

cudaTextureObject_t GpuArrayTexture::textureObject() {
    int device = 0;
    if (cudaGetDevice(&device) != cudaSuccess) return 0;
    return objects_[device];  // an entry of 0 for a device without an object
}

uint64_t GpuArrayTexture::bytes() const {
    // Four 32-bit channels at 256 x 128 with depth 0 give 128 * 256 * 128 * 1 = 4194304 bits,
    // which is 524288 bytes.
    const uint64_t bits = static_cast<uint64_t>(format_.x + format_.y + format_.z + format_.w);
    auto one = [](size_t e) { return static_cast<uint64_t>(e ? e : 1); };
    return (bits * one(extent_.width) * one(extent_.height) * one(extent_.depth)) >> 3;
}

// ---- the cache -----------------------------------------------------------------------------

GpuTextureCache::GpuTextureCache(vornGPU_status* status, vornGPU_memory* memory)
    : status_(status), memory_(memory) {}

GpuTextureCache::~GpuTextureCache() {
    clear();
}

#if !VORN_OPTIX_PAINTER
void GpuTextureCache::addDevice(int device) {
    devices_.push_back(device);
}
#endif

// The cache keeps ownership: the pointer is valid until the entry is erased, dropped, cleared or
// replaced by loadArray().
GpuTexture* GpuTextureCache::find(const char* name) const {
    if (!name) return nullptr;
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

vornGPU_texture_record* GpuTextureCache::findTexture(const char* name) {
    if (!name) return nullptr;
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

void GpuTextureCache::erase(const char* name) {
    if (name) textures_.erase(name);
}

// A texture that was loaded but not yet claimed has no users either, so materials must register
// before this runs.
void GpuTextureCache::dropUnreferenced() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second->userCount() == 0; });
}

// Frees nothing, even when a texture loses its last user; one that is claimed again before
// dropUnreferenced() survives.
void GpuTextureCache::releaseUser(int id) {
    for (auto& [name, texture] : textures_) texture->removeUser(id);
}

void GpuTextureCache::clear() {
    textures_.clear();
}

uint64_t GpuTextureCache::textureMemory() const {
    uint64_t sum = 0;
    for (const auto& [name, texture] : textures_) sum += texture->bytes();
    return sum;
}

void GpuTextureCache::store(const char* name, TexturePtr texture) {
    textures_[name] = std::move(texture);
}

bool GpuTextureCache::createTextureObjects(const cudaResourceDesc& resource, const cudaTextureDesc& texture,
                                           GpuArrayTexture& target) {
    vornGPU_device_guard guard(status_);
    for (int device : devices_) {
        guard.select(device);
        cudaTextureObject_t object = 0;
        // Objects made for earlier devices are already in the target, whose destructor releases
        // them when create() drops it.
        if (!checkCuda(status_, cudaCreateTextureObject(&object, &resource, &texture, nullptr))) return false;
        target.setObject(device, object);
    }
    return true;
}

// Remembers the current device, makes the owner device current, lets `fill` allocate, copy and
// describe the texture, then makes the texture objects. The remembered device is current again
// on every return.
template <class Fill>
GpuTextureCache::TexturePtr GpuTextureCache::create(const char*, Fill&& fill) {
    // The fill step runs with the owner device current. It must call setArray() as soon as the
    // array is allocated, because from then on the texture's destructor frees it if a later step
    // fails.
    if (vornGPU_failed(status_) || !memory_) return nullptr;
    vornGPU_device_guard guard(status_);
    const unsigned best = memory_->bestDevice();
    const int owner = best == ~0u ? guard.previous() : static_cast<int>(best);
    guard.select(owner);
    // Declared after the guard, so on a failed return the texture is destroyed first and the guard
    // restores the device last.
    auto texture = std::make_unique<GpuArrayTexture>(status_, owner);
    cudaTextureDesc description = baseTextureDescription();
    if (!fill(*texture, description) || !texture->array()) return nullptr;
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeArray;
    resource.res.array.array = texture->array();
    if (!createTextureObjects(resource, description, *texture)) return nullptr;
    return texture;
}

GpuTextureCache::TexturePtr GpuTextureCache::createImage(const vornImage& image) {
    const int kind = image.kind;
    if (kind != VORN_IMAGE_RGB8 && kind != VORN_IMAGE_FLOAT && kind != VORN_IMAGE_RGBE) return nullptr;
    if (image.width <= 0 || image.height <= 0 || !image.data) return nullptr;
    // RGBE pixels are four bytes by definition, so image.channels counts only for the other two
    // kinds.
    const int channels = kind == VORN_IMAGE_RGBE ? 4 : image.channels;
    if (channels < 1 || channels > 4) return nullptr;
    const auto w = static_cast<uint64_t>(image.width), h = static_cast<uint64_t>(image.height);
    const bool bytes = kind == VORN_IMAGE_RGB8;
    // Every image ends up with four channels, of 4 bytes in total for RGB8 and 16 for floats,
    // since CUDA arrays have no three-channel format.
    const uint64_t texel = bytes ? 4 : 16;
    const uint64_t count = elementsOf(w, h, 1, texel);
    if (count == 0) return nullptr;
    return create(nullptr, [&](GpuArrayTexture& texture, cudaTextureDesc& description) {
        // The array first: an image the device cannot hold is refused before any host work.
        const cudaChannelFormatDesc format =
            bytes ? cudaChannelFormatDesc{8, 8, 8, 8, cudaChannelFormatKindUnsigned} : kFloat4;
        cudaArray_t array = nullptr;
        if (!memory_->allocArray2D(&array, format, w, h) || !array) return false;
        // Handing over the array at once lets the failure returns below free it. A depth of 0
        // marks it as two-dimensional.
        texture.setArray(array, format, {w, h, 0});
        HostBlock host(count * texel);
        if (!host.data) return false;
        if (bytes) {
            expandBytes(static_cast<const uint8_t*>(image.data), count, channels,
                        static_cast<uint8_t*>(host.data));
            // Stored bytes are sampled as floats from 0 to 1, so 255 reads as 1.0.
            description.readMode = cudaReadModeNormalizedFloat;
        } else if (kind == VORN_IMAGE_RGBE) {
            decodeRgbe(static_cast<const uint8_t*>(image.data), count, static_cast<float*>(host.data));
        } else {
            expandFloats(static_cast<const float*>(image.data), count, channels,
                         static_cast<float*>(host.data));
        }
        // Pitch and row width are equal because the host rows are packed. The copy has consumed
        // the host block when it returns, so the block may go with the lambda.
        return checkCuda(status_, cudaMemcpy2DToArray(array, 0, 0, host.data, w * texel, w * texel, h,
                                                      cudaMemcpyHostToDevice));
    });
}

bool GpuTextureCache::loadImage(vornScene*, const char* name, const vornImage* image) {
    if (!name) return false;
    // The cache is asked before the image is tested, so a cached name succeeds even with a null
    // image.
    if (find(name)) return true;
    if (!image) return false;
    TexturePtr texture = createImage(*image);
    if (!texture) {
        vorn_critical("Cannot handle texture \"%s\"\n", name);
        return false;
    }
    store(name, std::move(texture));
    return true;
}

bool GpuTextureCache::loadImageByName(vornScene* scene, const char* name) {
    if (!name) return false;
    if (find(name)) return true;
    vornImage* image = vorn_image_load(scene, name, true, nullptr);
    if (!image) return false;
    const bool loaded = loadImage(scene, name, image);
    // The texture has its own copy in a CUDA array, so the image is released whether loadImage()
    // succeeded or not.
    vorn_image_free(scene, name);
    return loaded;
}

// Copies the 4-byte elements bit for bit as a single row, without a host buffer: 256 elements make
// a row of 1024 bytes. Coordinates past the ends take the edge element instead of wrapping.
GpuTextureCache::TexturePtr GpuTextureCache::createArray1D(const GpuArrayRecord& record) {
    const auto w = static_cast<uint64_t>(record.width);
    return create(nullptr, [&](GpuArrayTexture& texture, cudaTextureDesc& description) {
        const cudaChannelFormatDesc format = {32, 0, 0, 0, cudaChannelFormatKindSigned};
        cudaArray_t array = nullptr;
        if (!memory_->allocArray(&array, format, w) || !array) return false;
        texture.setArray(array, format, {w, 0, 0});
        description.addressMode[0] = cudaAddressModeClamp;
        description.filterMode = record.filter == 5 ? cudaFilterModePoint : cudaFilterModeLinear;
        description.normalizedCoords = record.normalized ? 1 : 0;
        return checkCuda(
            status_, cudaMemcpy2DToArray(array, 0, 0, record.data, w * 4, w * 4, 1, cudaMemcpyHostToDevice));
    });
}

GpuTextureCache::TexturePtr GpuTextureCache::createArray2D(const GpuArrayRecord& record) {
    const int channels = record.channels;
    if (channels != 1 && channels != 3 && channels != 4) {
        vorn_critical("GPU arrays of dimension 2 only supports 1, 3 and 4 channels\n");
        return nullptr;
    }
    const auto w = static_cast<uint64_t>(record.width), h = static_cast<uint64_t>(record.height);
    const uint64_t count = elementsOf(w, h, 1, 16);
    if (count == 0) return nullptr;
    return create(nullptr, [&](GpuArrayTexture& texture, cudaTextureDesc& description) {
        cudaArray_t array = nullptr;
        if (!memory_->allocArray2D(&array, kFloat4, w, h) || !array) return false;
        texture.setArray(array, kFloat4, {w, h, 0});
        HostBlock host(count * 16);
        if (!host.data) return false;
        const auto* in = static_cast<const float*>(record.data);
        auto* out = static_cast<float*>(host.data);
        if (channels == 4) {
            std::memcpy(out, in, count * 16);
        } else {
            for (uint64_t i = 0; i < count; ++i, out += 4) {
                if (channels == 1) {
                    // A single channel fills alpha too: 0.25 becomes (0.25, 0.25, 0.25, 0.25),
                    // where expandFloats() would set alpha to 1.
                    out[0] = out[1] = out[2] = out[3] = in[i];
                } else {
                    out[0] = in[3 * i], out[1] = in[3 * i + 1], out[2] = in[3 * i + 2], out[3] = 1.0f;
                }
            }
        }
        description.normalizedCoords = record.normalized ? 1 : 0;
        return checkCuda(
            status_, cudaMemcpy2DToArray(array, 0, 0, host.data, w * 16, w * 16, h, cudaMemcpyHostToDevice));
    });
}

namespace {
// The pitch is a row's length in bytes, while the extent counts elements, as CUDA expects when an
// array takes part in the copy. Slices must follow each other without gaps, because the height
// given with the pointer sets the step between them.
bool copy3D(vornGPU_status* status, cudaArray_t array, void* host, uint64_t pitch, cudaExtent extent) {
    cudaMemcpy3DParms p{};
    p.srcPtr = make_cudaPitchedPtr(host, pitch, extent.width, extent.height);
    p.dstArray = array;
    p.extent = extent;
    p.kind = cudaMemcpyHostToDevice;
    return checkCuda(status, cudaMemcpy3D(&p));
}
}  // namespace

// Reads three floats per voxel whatever record.channels says, so the data must hold 3 * w * h * d
// floats; a fourth value of 1 pads each voxel to the array's format.
GpuTextureCache::TexturePtr GpuTextureCache::createArray3D(const GpuArrayRecord& record) {
    const auto w = static_cast<uint64_t>(record.width), h = static_cast<uint64_t>(record.height),
               d = static_cast<uint64_t>(record.depth);
    const uint64_t count = elementsOf(w, h, d, 16);
    if (count == 0) return nullptr;
    return create(nullptr, [&](GpuArrayTexture& texture, cudaTextureDesc& description) {
        const cudaExtent extent = make_cudaExtent(w, h, d);
        cudaArray_t array = nullptr;
        if (!memory_->allocArray3D(&array, kFloat4, extent) || !array) return false;
        texture.setArray(array, kFloat4, extent);
        HostBlock host(count * 16);
        if (!host.data) return false;
        const auto* in = static_cast<const float*>(record.data);
        auto* out = static_cast<float*>(host.data);
        for (uint64_t i = 0; i < count; ++i, out += 4)
            out[0] = in[3 * i], out[1] = in[3 * i + 1], out[2] = in[3 * i + 2], out[3] = 1.0f;
        // The normalized flag picks the filter as well; record.filter plays no part in three
        // dimensions.
        description.filterMode = record.normalized ? cudaFilterModeLinear : cudaFilterModePoint;
        description.normalizedCoords = record.normalized ? 1 : 0;
        return copy3D(status_, array, host.data, w * 16, extent);
    });
}

bool GpuTextureCache::loadArray(vornScene*, const GpuArrayRecord& record) {
    if (!record.data || !record.name) return false;
    const char* name = record.name;
    // Returns before sizes or contents are looked at, so a cached record does not update an
    // existing texture.
    if (record.cached && find(name)) return true;
    if (record.width < 1) {
        vorn_critical("Cannot handle texture \"%s\"\n", name);
        return false;
    }
    // The first missing dimension decides the kind: 256 x 0 is one-dimensional, 64 x 64 x 0
    // two-dimensional, and 64 x 64 x 1 already three-dimensional. The map is untouched until the
    // result is tested, so a failure leaves an older texture of the name in place.
    TexturePtr texture = record.height < 1  ? createArray1D(record)
                         : record.depth < 1 ? createArray2D(record)
                                            : createArray3D(record);
    if (!texture) {
        vorn_critical("Cannot handle texture \"%s\"\n", name);
        return false;
    }
    if (!record.cached) {
        vorn_vnote("gpupt: Non-cached replacement of %s with new texture\n", name);
        auto old = textures_.find(name);
        if (old != textures_.end()) {
            // Without its predecessor's users the replacement would look unused to the next
            // dropUnreferenced(), although materials still rely on it. Old and new arrays exist
            // side by side until the erase.
            texture->setUsers(old->second->users());
            textures_.erase(old);
        }
    }
    vorn_vnote("gpupt: Loaded %s\n", name);
    store(name, std::move(texture));
    return true;
}

bool GpuTextureCache::registerVolume(const char* name, const float* data, int width, int height, int depth) {
    if (!name) return false;
    // A known name wins over new data or sizes; changing a volume means erasing its name first.
    if (find(name)) return true;
    if (!data) return false;
    TexturePtr texture;
    if (width >= 1 && height >= 1 && depth >= 1) {
        const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height),
                   d = static_cast<uint64_t>(depth);
        const cudaExtent extent = make_cudaExtent(w, h, d);
        // The extents are at least 1 here, so 0 can only mean that w * h * d * 4 bytes overflow;
        // the texture then stays null and ends in the error below.
        if (elementsOf(w, h, d, 4) != 0)
            texture = create(nullptr, [&](GpuArrayTexture& t, cudaTextureDesc& description) {
                const cudaChannelFormatDesc format = {32, 0, 0, 0, cudaChannelFormatKindFloat};
                cudaArray_t array = nullptr;
                if (!memory_->allocArray3D(&array, format, extent) || !array) return false;
                t.setArray(array, format, extent);
                // Samples outside the volume read 0 instead of repeating it, which is why the base
                // description's border value of 1 is overridden.
                description.addressMode[0] = description.addressMode[1] = description.addressMode[2] =
                    cudaAddressModeBorder;
                description.borderColor[0] = 0.0f;
                // The values already have the array's layout and go to the copy directly. Casting
                // away const is only for the pointer type: the memory is the source and is not
                // written.
                return copy3D(status_, array, const_cast<float*>(data), w * 4, extent);
            });
    }
    if (!texture) {
        vorn_critical("Cannot handle texture \"%s\"\n", name);
        return false;
    }
    store(name, std::move(texture));
    return true;
}

}  // namespace vorn::optix
