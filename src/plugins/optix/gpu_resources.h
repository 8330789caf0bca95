#pragma once
// vornGPU_resources: the one owner of the device memory of a context's materials and environment.
// It files device buffers under keys (per material a main record and extra records, and numbered
// stand-alone buffers), forwards program and texture questions to the program and texture
// managers, and keeps the environment textures it makes so that it can destroy them.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_status.h"

class vornGPU_memory;
struct vornImage;
struct vornScene;

struct vornGPU_resource_key {
    int32_t kind = 0;       // 0 a material's record, 1 a stand-alone buffer
    uint32_t material = 0;  // the material id (kind 0), -1 for kind 1
    int32_t index = -1;     // kind 0: -1 the main record, n the n-th extra; kind 1: the number
    uint32_t reserved = 0;
};
static_assert(sizeof(vornGPU_resource_key) == 16, "a key is four 32-bit words");

// What the store asks of the program manager.
class vornGPU_program_source {
public:
    virtual ~vornGPU_program_source() = default;
    // The index of a program, building it on first use; negative when unknown.
    virtual int32_t findProgram(const char* name) = 0;
    // Compiles program text (zlib-compressed or plain, byte count `size`) under a name as kind 0
    // (material) or 1 (texture).
    virtual bool compileProgram(vornScene* scene, const char* name, const void* code, uint32_t size,
                                int32_t kind) = 0;
    // 0 material, 1 texture, 2 medium; 1 for an index it does not list.
    virtual int32_t programKind(int32_t index) const = 0;
    virtual bool isTextureProgram(const char* name) const = 0;
};

// A texture of the texture manager as the material conversions see it.
class vornGPU_texture_record {
public:
    virtual ~vornGPU_texture_record() = default;
    virtual void useBy(uint32_t material) = 0;  // the material uses the texture
    virtual uint64_t handle() = 0;              // for the current device
};

// What the store asks of the texture manager.
class vornGPU_texture_source {
public:
    virtual ~vornGPU_texture_source() = default;
    virtual bool loadTexture(vornScene* scene, const char* name) = 0;
    virtual bool createVolumeTexture(vornScene* scene, const char* name, const float* data, int width,
                                     int height, int depth) = 0;
    virtual void dropTextureUses(uint32_t material) = 0;
    virtual vornGPU_texture_record* findTexture(const char* name) = 0;
};

// The instance manager's list of marked objects.
class vornGPU_object_marks {
public:
    virtual ~vornGPU_object_marks() = default;
    virtual void clearMarkedObjects() = 0;
    virtual void markObject(int32_t id) = 0;
};

// One image level as 16-byte RGBA float pixels (vorn_malloc memory, the caller frees it).
struct vornGPU_level {
    float* data = nullptr;
    uint64_t bytes = 0;
    uint64_t elements = 0;  // bytes / 4
    int32_t width = 0, height = 0;
    uint64_t pitch = 0;  // width x 16
};

namespace vorn_optix {
// RGBA floats of `count` pixels of an image's kind: RGBE (alpha 0), floats and bytes (scaled by
// 1/255) of 1 to 4 channels (grey fills green and blue, a second channel is green with channel 0
// as blue, alpha 1 below four channels). False for any other kind: nothing is read.
bool convertEnvironmentPixels(int32_t kind, int32_t channels, const void* pixels, uint64_t count, float* out);
// Level `level` of the image as RGBA floats (its size halved per level, at least one pixel): level 0
// from the image's own samples, further levels from its RGBA float levels. False when the level
// does not exist, the kind is unknown or memory runs out.
bool level_to_rgba(const vornImage& image, int level, vornGPU_level& out);
// How an environment image of `levels` MIP levels is sampled: wrapped around, clamped at the
// poles, linear within a level, the nearest level, border (1, 0, 0, 0).
cudaTextureDesc environmentTextureDesc(int levels);
// Every level of the image in a new mipmapped array of RGBA floats and the environment's texture
// object over it. A failed step says "Error setting up environment!", frees the array and answers
// false.
bool uploadEnvironmentImage(vornGPU_status* status, const vornImage& image, cudaMipmappedArray_t& array,
                            cudaTextureObject_t& object);
}  // namespace vorn_optix

class vornGPU_resources {
public:
    vornGPU_resources(vornGPU_status* status, vornGPU_memory* memory, vornGPU_object_marks* instances,
                      vornGPU_program_source* programs, vornGPU_texture_source* textures);
    virtual ~vornGPU_resources();
    vornGPU_resources(const vornGPU_resources&) = delete;
    vornGPU_resources& operator=(const vornGPU_resources&) = delete;

    virtual void releaseAll(vornScene* scene);                                     // 0
    virtual void begin();                                                          // 1
    virtual vornGPU_resource_key materialKey(uint32_t material, bool extra);       // 2
    virtual vornGPU_resource_key newBuffer(int32_t kind);                          // 3
    virtual void releaseBuffer(vornGPU_resource_key key);                          // 4
    virtual void releaseMaterial(uint32_t material);                               // 5
    virtual uint64_t addRecord(uint32_t material, const void* data, size_t size);  // 6
    virtual bool resize(vornGPU_resource_key key, size_t size);                    // 7
    virtual bool upload(vornGPU_resource_key key, const void* data, size_t size);  // 8
    virtual uint64_t pointer(vornGPU_resource_key key) const;                      // 9
    virtual uint64_t recordPointer(uint32_t material) const;                       // 10
    virtual void clearMarkedObjects();                                             // 11
    virtual void markObject(int32_t id);                                           // 12
    virtual int32_t findProgram(const char* name);                                 // 13
    virtual bool compileProgram(vornScene* scene, const char* name, const void* code, uint32_t size,
                                int32_t kind);                     // 14
    virtual int32_t programKind(int32_t index) const;              // 15
    virtual bool isTextureProgram(const char* name) const;         // 16
    virtual bool loadTexture(vornScene* scene, const char* name);  // 17
    virtual bool createVolumeTexture(vornScene* scene, const char* name, const float* data, int width,
                                     int height, int depth);            // 18
    virtual void dropTextureUses(uint32_t material);                    // 19
    virtual vornGPU_texture_record* findTexture(const char* name);      // 20
    virtual uint64_t createEnvironmentTexture(const vornImage* image);  // 21
    virtual void releaseEnvironmentTexture(uint64_t texture);           // 22

    // The buffer a key finds, or null.
    vornGPU_buffer* find(vornGPU_resource_key key) const;
    size_t materialCount() const { return records_.size(); }
    size_t extraCount(uint32_t material) const;
    size_t bufferCount() const { return buffers_.size(); }
    size_t environmentTextureCount() const { return environment_textures_.size(); }
    vornGPU_status* status() const { return status_; }
    vornGPU_memory* memory() const { return memory_; }

private:
    struct Records {
        vornGPU_buffer_ptr main;
        std::vector<vornGPU_buffer_ptr> extras;
    };
    vornGPU_buffer_ptr make() const { return vornGPU_make_buffer(memory_, status_); }

    std::unordered_map<uint32_t, Records> records_;
    std::unordered_map<int32_t, vornGPU_buffer_ptr> buffers_;
    int32_t next_buffer_ = 1;
    std::unordered_map<uint64_t, cudaMipmappedArray_t> environment_textures_;
    vornGPU_status* status_;
    vornGPU_memory* memory_;
    vornGPU_object_marks* instances_;
    vornGPU_program_source* programs_;
    vornGPU_texture_source* textures_;
};
