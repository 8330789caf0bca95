#pragma once
// The path tracer's loading of the scene's materials: the back end's material table and shader
// conversions, with the parameter blocks kept by the loader itself rather than by the resource
// store. Every material of the table has one device block (by table index); the records of the
// shaders a material refers to and the raw data shaders hand over while they are converted go
// into further blocks. The ids of the time-dependent materials (flag 0x40) are the table's
// flagged set.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "environment_upload.h"
#include "gpu_material_table.h"
#include "gpu_status.h"

class vornGPU_memory;

namespace vorn::gpupt {

// One device block of the loader: where it is allocated (memory manager and status word), its
// memory and, for further blocks, the material whose conversion made it (-1 for none).
struct MaterialBlock {
    vornGPU_memory* memory = nullptr;
    vornGPU_status* status = nullptr;
    DeviceBuffer buffer;
    uint32_t material = static_cast<uint32_t>(-1);
};

// Puts `bytes` bytes into the block (without data only its memory): a block of another size is
// freed and allocated anew after the memory manager made room. Nothing happens once the status
// word is failed; false then and when a call fails.
bool uploadBlock(MaterialBlock& block, const void* data, uint64_t bytes);

class MaterialLoader final : public vornGPU_materials {
public:
    MaterialLoader() = default;
    ~MaterialLoader() override;
    MaterialLoader(const MaterialLoader&) = delete;
    MaterialLoader& operator=(const MaterialLoader&) = delete;

    // Every material anew (mode text "Load GPU materials", progress i / count after material i).
    void load(vornScene* scene) override;
    // One material again, its id taken off the users of every cached texture first.
    void reloadMaterial(vornScene* scene, uint32_t id) override;
    // The time-dependent materials again.
    void reloadFlagged(vornScene* scene) override;
    // Frees every block, then empties the table.
    void clear(vornScene* scene) override;
    // The address of the material's own block (0 before it was loaded).
    uint64_t recordOf(uint32_t id) const override;
    // A new further block with a copy of the bytes; its address (0 for no data).
    uint64_t addBuffer(const void* data, size_t size) override;
    bool keepsRawData() const override { return true; }

    const std::vector<MaterialBlock>& blocks() const { return blocks_; }
    const std::vector<MaterialBlock>& extraBlocks() const { return extras_; }

protected:
    uint64_t fileOwnRecord(int32_t slot, const void* record, size_t size) override;
    uint64_t reserveExtra(size_t size, vornGPU_resource_key& key) override;
    void fillExtra(const vornGPU_resource_key& key, const void* data, size_t size) override;

private:
    MaterialBlock makeBlock(uint32_t material = static_cast<uint32_t>(-1)) const;
    void freeAll();
    // Frees the material's own block and the further blocks its last conversion made: they are
    // made again by the conversion that follows.
    void freeBlocksOf(uint32_t id, int32_t slot);
    // One block per table index.
    void fitToTable();
    void dropTextureUses(uint32_t id);

    std::vector<MaterialBlock> blocks_;
    std::vector<MaterialBlock> extras_;
};

}  // namespace vorn::gpupt
