#pragma once
// vornOptix_gpu_api: what a context offers the shaders while the scene's materials are converted
// (the core's vornGPU_api). Texture requests go to the texture cache (handle 0 without one) and
// are counted as uses of the material being converted; the index request answers a painted
// surface's slot. A material's extra data is kept on the device for that material, until clear.

#include <cstdint>
#include <vector>

#include "gpu_buffer.h"
#include "gpu_texture_cache.h"
#include "vorn/gpu.h"

class vornGPU_materials;

class vornOptix_gpu_api final : public vornGPU_api {
public:
    vornOptix_gpu_api() = default;
    ~vornOptix_gpu_api() override;

    // The scene, device memory and status word the records go to (null memory: none kept).
    void attach(vornScene* scene, vornGPU_memory* memory, vornGPU_status* status);
    // The cache the texture requests go to (null: none).
    void set_textures(vorn::optix::GpuTextureCache* textures) { textures_ = textures; }
    // The material table that keeps the shaders' raw data instead (null: this object keeps them).
    void set_raw_data(vornGPU_materials* table) { raw_data_ = table; }
    // Frees every record.
    void clear();

    int set_material(vornScene* scene, void* material) override;
    uint64_t texture_by_name(vornScene* scene, const char* name) override;
    uint64_t texture_by_record(vornScene* scene, const void* record) override;
    uint64_t material_record(vornScene* scene, const void* data, size_t size) override;
    uint64_t texture_by_index(vornScene* scene, int index) override;

    int32_t material() const { return material_; }
    vornScene* scene() const { return scene_; }
    // The records filed for a material (in filing order).
    size_t record_count(int32_t material) const {
        size_t n = 0;
        for (const Record& r : records_) n += r.material == material;
        return n;
    }

private:
    struct Record {
        int32_t material;
        vornGPU_buffer_ptr buffer;
    };
    vornScene* scene_ = nullptr;
    vornGPU_memory* memory_ = nullptr;
    vornGPU_status* status_ = nullptr;
    int32_t material_ = -1;
    std::vector<Record> records_;
    vorn::optix::GpuTextureCache* textures_ = nullptr;
    vornGPU_materials* raw_data_ = nullptr;
};
