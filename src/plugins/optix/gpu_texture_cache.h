#pragma once
// The texture cache of a GPU rendering: images the core loads by name, numeric arrays the shaders
// hand over and named float volumes become CUDA textures. Each texture's pixels live once, as one
// CUDA array on the device that had the most free memory when it was made; every device of the
// cache gets its own texture object over that array. Textures are keyed by name and remember the
// materials that asked for them, so that unused ones can be dropped after a scene update.
//
// The cache of the OptiX back end also carries the painter tables of its devices (see
// gpu_painter_upload.h); the path tracer's build has the texture side only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gpu_resources.h"
#include "gpu_status.h"
#include "solmere_cuda/cuda_api.h"

#if VORN_OPTIX_ABI != 36
#define VORN_OPTIX_PAINTER 1
#include "gpu_painter_upload.h"
#else
#define VORN_OPTIX_PAINTER 0
#endif

struct vornScene;
struct vornImage;
class vornGPU_memory;
struct vornGPU_scene;

namespace vorn::optix {

// A numeric array as the core's shaders describe it (read, never kept).
struct GpuArrayRecord {
    const char* name = nullptr;  // cache key
    const void* data = nullptr;  // 4-byte elements
    int32_t width = 0;
    int32_t height = 0;    // below 1: one-dimensional
    int32_t depth = 0;     // below 1 (height at least 1): two-dimensional
    int32_t channels = 0;  // floats per element of a two-dimensional array: 1, 3 or 4
    int32_t filter = 0;    // one-dimensional arrays: 5 point filtering, else linear
    uint8_t normalized = 0;
    uint8_t cached = 0;  // an existing texture of the name stays
};

#if VORN_OPTIX_PAINTER
// A texture of the cache.
class GpuTexture {
public:
    virtual ~GpuTexture() = default;
    virtual void addUser(int id) = 0;
    virtual void removeUser(int id) = 0;
    virtual uint64_t userCount() const = 0;
    // The texture object of the calling thread's current device; 0 (and an entry of 0 for the
    // device) when none was made for it.
    virtual cudaTextureObject_t textureObject() = 0;
};
#define VORN_TEXTURE_OVERRIDE override
#else
class GpuArrayTexture;
using GpuTexture = GpuArrayTexture;
#define VORN_TEXTURE_OVERRIDE
#endif

// A texture over one CUDA array; the material conversions see it as a texture record.
class GpuArrayTexture final :
#if VORN_OPTIX_PAINTER
    public GpuTexture,
#endif
    public vornGPU_texture_record {
public:
    GpuArrayTexture(vornGPU_status* status, int owner) : status_(status), owner_(owner) {}
    // Destroys the texture objects on their devices and the array on its owner device.
    ~GpuArrayTexture() override;
    GpuArrayTexture(const GpuArrayTexture&) = delete;
    GpuArrayTexture& operator=(const GpuArrayTexture&) = delete;

    void addUser(int id) VORN_TEXTURE_OVERRIDE {
        users_.insert(id);
    }
    void removeUser(int id) VORN_TEXTURE_OVERRIDE {
        users_.erase(id);
    }
    uint64_t userCount() const VORN_TEXTURE_OVERRIDE {
        return users_.size();
    }
    cudaTextureObject_t textureObject() VORN_TEXTURE_OVERRIDE;

    // vornGPU_texture_record
    void useBy(uint32_t material) override {
        addUser(static_cast<int>(material));
    }
    uint64_t handle() override {
        return textureObject();
    }

    const std::unordered_set<int>& users() const {
        return users_;
    }
    void setUsers(const std::unordered_set<int>& users) {
        users_ = users;
    }
    int ownerDevice() const {
        return owner_;
    }
    cudaArray_t array() const {
        return array_;
    }
    // Takes the array with its format and extent (extents of 0 for missing dimensions).
    void setArray(cudaArray_t array, const cudaChannelFormatDesc& format, cudaExtent extent) {
        array_ = array;
        format_ = format;
        extent_ = extent;
    }
    void setObject(int device, cudaTextureObject_t object) {
        objects_[device] = object;
    }
    const std::unordered_map<int, cudaTextureObject_t>& objects() const {
        return objects_;
    }
    // Bytes of the array: channel bits times the extents (0 counts as 1), over 8.
    uint64_t bytes() const;

private:
    vornGPU_status* status_;
    cudaArray_t array_ = nullptr;
    std::unordered_map<int, cudaTextureObject_t> objects_;
    std::unordered_set<int> users_;
    int owner_;
    cudaChannelFormatDesc format_{0, 0, 0, 0, cudaChannelFormatKindNone};
    cudaExtent extent_{0, 0, 0};
};

class GpuTextureCache final : public vornGPU_texture_source {
public:
    GpuTextureCache(vornGPU_status* status, vornGPU_memory* memory);
    ~GpuTextureCache() override;
    GpuTextureCache(const GpuTextureCache&) = delete;
    GpuTextureCache& operator=(const GpuTextureCache&) = delete;

    // Every texture made from now on gets a texture object on the device.
    void addDevice(int device);
    const std::vector<int>& devices() const { return devices_; }

    // True when a texture of the name exists afterwards; a cached name reads nothing.
    bool loadImage(vornScene* scene, const char* name, const vornImage* image);
    // Loads the image through the core when the name is not cached.
    bool loadImageByName(vornScene* scene, const char* name);
    bool loadArray(vornScene* scene, const GpuArrayRecord& record);
    // A one-channel float volume of width x height x depth values.
    bool registerVolume(const char* name, const float* data, int width, int height, int depth);

    GpuTexture* find(const char* name) const;
    void erase(const char* name);
    void dropUnreferenced();
    void releaseUser(int id);
    void clear();
    size_t size() const { return textures_.size(); }
    // Bytes of all arrays (summed in 64 bits).
    uint64_t textureMemory() const;

    // vornGPU_texture_source
    bool loadTexture(vornScene* scene, const char* name) override { return loadImageByName(scene, name); }
    bool createVolumeTexture(vornScene*, const char* name, const float* data, int width, int height,
                             int depth) override {
        return registerVolume(name, data, width, height, depth);
    }
    void dropTextureUses(uint32_t material) override { releaseUser(static_cast<int>(material)); }
    vornGPU_texture_record* findTexture(const char* name) override;

#if VORN_OPTIX_PAINTER
    // ---- painter side (gpu_painter_upload.cpp) ----
    // Takes the scene's painter "svdag_painter"; every device gets a fresh descriptor buffer.
    void attachPainter(vornScene* scene);
    vornPainter* painter() const {
        return painter_;
    }
    // The source of the GPU object indices of layer keys.
    void setObjectIndexSource(PainterObjectIndex source) {
        object_index_ = std::move(source);
    }
    // Slot of a painted surface on the current device (0 when that device has no table).
    int surfaceSlot(int surfaceId);
    // Brings the current device's surfaces up to date and writes the descriptor array's address
    // into the launch block.
    void updatePainter(vornGPU_scene& params, cudaStream_t stream);
    PainterDeviceData* painterTable(int device);
    static int32_t objectId(const vornObject* object);
    static int32_t materialId(const vornMaterial* material);
#endif

private:
    using TexturePtr = std::unique_ptr<GpuArrayTexture>;
    // The common steps of every creation path; null on failure (nothing left allocated).
    template <class Fill>
    TexturePtr create(const char* name, Fill&& fill);
    bool createTextureObjects(const cudaResourceDesc& resource, const cudaTextureDesc& texture,
                              GpuArrayTexture& target);
    TexturePtr createImage(const vornImage& image);
    TexturePtr createArray1D(const GpuArrayRecord& record);
    TexturePtr createArray2D(const GpuArrayRecord& record);
    TexturePtr createArray3D(const GpuArrayRecord& record);
    void store(const char* name, TexturePtr texture);

    vornGPU_status* status_;
    vornGPU_memory* memory_;
    std::unordered_map<std::string, TexturePtr> textures_;
    std::vector<int> devices_;
#if VORN_OPTIX_PAINTER
    vornPainter* painter_ = nullptr;
    PainterObjectIndex object_index_;
    std::unordered_map<int, std::unique_ptr<PainterDeviceData>> painter_tables_;
    void rebuildSurface(PainterDeviceData& table, size_t slot, cudaStream_t stream);
    void refreshSurface(PainterDeviceData& table, size_t slot, cudaStream_t stream);
    void uploadRecords(PainterDeviceData& table, size_t slot, cudaStream_t stream);
#endif
};

// How the cache's textures are sampled: wrapped, linear within a level, the nearest level, border
// (1, 0, 0, 0), normalised coordinates, every level.
cudaTextureDesc baseTextureDescription();

// Host conversions of the cache (also used by the benchmark): RGBE pixels to four floats per
// pixel, 8-bit pixels of 1 to 4 channels to four bytes, float pixels to four floats.
void decodeRgbe(const uint8_t* pixels, uint64_t count, float* out);
void expandBytes(const uint8_t* pixels, uint64_t count, int channels, uint8_t* out);
void expandFloats(const float* pixels, uint64_t count, int channels, float* out);

}  // namespace vorn::optix
