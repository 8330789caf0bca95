/*
 * Keeps material records in CUDA memory: blocks_ holds one block per table entry, at the same slot
 * as in entries_, and extras_ holds further buffers tagged with a material id. The load and reload
 * functions make room, free what a material held and call reload; fileOwnRecord and addBuffer
 * store bytes and return their device address. Address 0 stands for no record. All uploads go
 * through uploadBlock, which stops once the block's status has failed.
 */
#include "material_loader.h"

#include <algorithm>

#include "gpu_memory.h"
#include "gpu_resources.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"

namespace vorn::gpupt {

bool uploadBlock(MaterialBlock& block, const void* data, uint64_t bytes) {
    if (vornGPU_failed(block.status)) return false;
    // Memory of the right size is reused, so its device address stays the same; any other size
    // means a new allocation and a new address. Zero bytes just releases the buffer and counts as
    // success.
    if (block.buffer.size != bytes || (bytes && !block.buffer.address)) {
        releaseDeviceBuffer(block.buffer);
        if (bytes == 0) return true;
        if (block.memory) block.memory->reserve(bytes);
        void* address = nullptr;
        if (!checkCuda(block.status, cudaMalloc(&address, bytes)) || !address) return false;
        block.buffer.address = address;
        block.buffer.size = bytes;
    }
    // Null data leaves the memory allocated but unfilled, which reserveExtra relies on.
    if (!data || bytes == 0) return true;
    return checkCuda(block.status, cudaMemcpy(block.buffer.address, data, bytes, cudaMemcpyHostToDevice));
}

MaterialLoader::~MaterialLoader() {
    freeAll();
}

MaterialBlock MaterialLoader::makeBlock(uint32_t material) const {
    MaterialBlock block;
    if (vornGPU_resources* s = store()) {
        block.memory = s->memory();
        block.status = s->status();
    }
    block.material = material;
    return block;
}

void MaterialLoader::freeAll() {
    for (MaterialBlock& b : blocks_) releaseDeviceBuffer(b.buffer);
    for (MaterialBlock& b : extras_) releaseDeviceBuffer(b.buffer);
    blocks_.clear();
    extras_.clear();
}

// The material's own block is emptied but stays in blocks_, since removing it would shift the
// slots of the others. Extras are erased, which moves later ones down, so an index from
// reserveExtra holds only until then. A slot out of range leaves just the extras to free.
void MaterialLoader::freeBlocksOf(uint32_t id, int32_t slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < blocks_.size())
        releaseDeviceBuffer(blocks_[size_t(slot)].buffer);
    for (MaterialBlock& b : extras_)
        if (b.material == id) releaseDeviceBuffer(b.buffer);
    extras_.erase(std::remove_if(extras_.begin(), extras_.end(),
                                 [id](const MaterialBlock& b) { return b.material == id; }),
                  extras_.end());
}

void MaterialLoader::fitToTable() {
    const size_t count = entries_.size();
    if (blocks_.size() == count) return;
    while (blocks_.size() > count) {
        releaseDeviceBuffer(blocks_.back().buffer);
        blocks_.pop_back();
    }
    while (blocks_.size() < count) blocks_.push_back(makeBlock());
}

void MaterialLoader::dropTextureUses(uint32_t id) {
    if (vornGPU_resources* s = store()) s->dropTextureUses(id);
}

void MaterialLoader::load(vornScene* scene) {
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    if (scene) vorn_mode_set(scene, "Load GPU materials");
    freeAll();
    const size_t count = entries_.size();
    blocks_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The block must exist before reload, so that the record for slot i has a place to go.
        blocks_.push_back(makeBlock());
        reload(scene, ray, static_cast<int32_t>(i));
        if (scene) vorn_progress_set(scene, static_cast<float>(i) / static_cast<float>(count));
    }
    if (ray) vorn_release_primary_ray(scene, ray);
}

void MaterialLoader::reloadMaterial(vornScene* scene, uint32_t id) {
    fitToTable();
    // Done before the slot is looked up, so texture uses are dropped even for an id that is no
    // longer in the table.
    dropTextureUses(id);
    const int32_t slot = slotOf(id);
    if (slot < 0) return;
    freeBlocksOf(id, slot);
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    reload(scene, ray, slot);
    if (ray) vorn_release_primary_ray(scene, ray);
}

void MaterialLoader::reloadFlagged(vornScene* scene) {
    if (flagged().empty()) return;
    // The loop runs over a copy, so it stays valid if reload changes the flagged set.
    const std::unordered_set<uint32_t> copy = flagged();
    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 0) : nullptr;
    for (uint32_t id : copy) {
        const int32_t slot = slotOf(id);
        if (slot < 0) continue;
        dropTextureUses(id);
        freeBlocksOf(id, slot);
        reload(scene, ray, slot);
    }
    if (ray) vorn_release_primary_ray(scene, ray);
}

void MaterialLoader::clear(vornScene* scene) {
    freeAll();
    vornGPU_materials::clear(scene);
}

// An unknown id is logged, while a known one whose slot has no block yet quietly gives 0.
uint64_t MaterialLoader::recordOf(uint32_t id) const {
    const int32_t slot = slotOf(id);
    if (slot < 0) {
        vorn_critical("Cannot find material id #%u\n", id);
        return 0;
    }
    if (static_cast<size_t>(slot) >= blocks_.size()) return 0;
    return reinterpret_cast<uint64_t>(blocks_[static_cast<size_t>(slot)].buffer.address);
}

uint64_t MaterialLoader::addBuffer(const void* data, size_t size) {
    if (!data || size == 0) return 0;
    // The tag is what lets freeBlocksOf find this buffer when the material is reloaded. After a
    // failed upload the entry is removed again.
    extras_.push_back(makeBlock(currentMaterial()));
    MaterialBlock& block = extras_.back();
    if (!uploadBlock(block, data, size)) {
        releaseDeviceBuffer(block.buffer);
        extras_.pop_back();
        return 0;
    }
    return reinterpret_cast<uint64_t>(block.buffer.address);
}

uint64_t MaterialLoader::fileOwnRecord(int32_t slot, const void* record, size_t size) {
    // A record without a slot is stored as an extra buffer instead.
    if (slot < 0) return addBuffer(record, size);
    if (static_cast<size_t>(slot) >= blocks_.size()) {
        // Matching the table may still leave blocks_ too short for this slot, so empty blocks are
        // added until it exists.
        fitToTable();
        while (blocks_.size() <= static_cast<size_t>(slot)) blocks_.push_back(makeBlock());
    }
    MaterialBlock& block = blocks_[static_cast<size_t>(slot)];
    if (!uploadBlock(block, record, size)) return 0;
    return reinterpret_cast<uint64_t>(block.buffer.address);
}

uint64_t MaterialLoader::reserveExtra(size_t size, vornGPU_resource_key& key) {
    extras_.push_back(makeBlock(currentMaterial()));
    // The index is the position in extras_, which fillExtra uses to find the buffer. The entry
    // stays even if the allocation fails.
    key = {0, currentMaterial(), static_cast<int32_t>(extras_.size() - 1), 0};
    MaterialBlock& block = extras_.back();
    uploadBlock(block, nullptr, size);
    return reinterpret_cast<uint64_t>(block.buffer.address);
}

void MaterialLoader::fillExtra(const vornGPU_resource_key& key, const void* data, size_t size) {
    if (key.index < 0 || static_cast<size_t>(key.index) >= extras_.size()) return;
    // Pass the size that was reserved: the address reserveExtra returned then stays valid, whereas
    // another size would allocate anew.
    uploadBlock(extras_[static_cast<size_t>(key.index)], data, size);
}

}  // namespace vorn::gpupt

std::unique_ptr<vornGPU_materials> vornOptix_make_materials() {
    return std::make_unique<vorn::gpupt::MaterialLoader>();
}
