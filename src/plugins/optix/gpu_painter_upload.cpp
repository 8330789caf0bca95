#include "gpu_texture_cache.h"

#if VORN_OPTIX_PAINTER

#include <cstring>

#include "gpu_memory.h"
#include "launch_parameters.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/painter.h"

namespace vorn::optix {

namespace {

uint64_t addressOf(const vornGPU_buffer& b) {
    return reinterpret_cast<uint64_t>(b.data);
}

void copyAsync(vornGPU_status* status, uint64_t device, const void* host, uint64_t bytes,
               cudaStream_t stream) {
    if (vornGPU_failed(status) || device == 0 || bytes == 0 || !host) return;
    checkCuda(status,
              cudaMemcpyAsync(reinterpret_cast<void*>(device), host, bytes, cudaMemcpyHostToDevice, stream));
}

// Resizes the buffer to the bytes (contents are not kept) and copies the host array into it.
void uploadAsync(vornGPU_status* status, vornGPU_buffer& buffer, const void* host, uint64_t bytes,
                 cudaStream_t stream) {
    buffer.resize(bytes);
    copyAsync(status, addressOf(buffer), host, bytes, stream);
}

// An item as one block: the 32-byte header, then its 48-byte entries.
uint64_t uploadItem(vornGPU_status* status, const vornPaint_item& item, DeviceArena& arena,
                    cudaStream_t stream, uint64_t previous) {
    const uint64_t address = arena.reallocate(previous, 32 + 48 * static_cast<uint64_t>(item.entries.size()));
    copyAsync(status, address, item.header, 32, stream);
    for (size_t i = 0; i < item.entries.size(); ++i)
        copyAsync(status, address ? address + 32 + 48 * i : 0, item.entries[i].data(), 48, stream);
    return address;
}

uint64_t arenaCopy(vornGPU_status* status, DeviceArena& arena, const void* host, uint64_t bytes,
                   cudaStream_t stream) {
    const uint64_t address = arena.allocate(bytes);
    copyAsync(status, address, host, bytes, stream);
    return address;
}

const vornCustomSurface* surfaceOf(vornPainter* painter, int32_t id) {
    return painter ? painter->custom_surface(static_cast<vorn::SurfaceId>(id)) : nullptr;
}

}  // namespace

// ---- arena ---------------------------------------------------------------------------------

DeviceArena::DeviceArena(vornGPU_status* status, vornGPU_memory* memory, uint64_t chunkSize)
    : status_(status), memory_(memory), chunk_(chunkSize) {
    chunks_.push_back(vornGPU_make_buffer(memory_, status_));
    chunks_.back()->resize(chunk_);
}

uint64_t DeviceArena::allocate(uint64_t size) {
    if (vornGPU_failed(status_)) return 0;
    size = (size + 15) & ~uint64_t(15);
    if (chunks_.empty() || offset_ + size > chunk_) {
        chunks_.push_back(vornGPU_make_buffer(memory_, status_));
        chunks_.back()->resize(std::max(chunk_, size));
        offset_ = 0;
    }
    const uint64_t base = addressOf(*chunks_.back());
    if (base == 0) return 0;
    const uint64_t address = base + offset_;
    offset_ += static_cast<uint32_t>(size);
    sizes_[address] = size;
    return address;
}

uint64_t DeviceArena::reallocate(uint64_t previous, uint64_t size) {
    if (previous == 0) return allocate(size);
    if (vornGPU_failed(status_)) return 0;
    auto it = sizes_.find(previous);
    if (it != sizes_.end()) {
        if (it->second >= ((size + 15) & ~uint64_t(15))) return previous;
        sizes_.erase(it);
    }
    return allocate(size);
}

void DeviceArena::reset() {
    if (chunks_.size() > 1) chunks_.resize(1);
    offset_ = 0;
    sizes_.clear();
}

// ---- the cache's painter side --------------------------------------------------------------

void GpuTextureCache::addDevice(int device) {
    devices_.push_back(device);
    auto table = std::make_unique<PainterDeviceData>();
    table->descriptorBuffer = vornGPU_make_buffer(memory_, status_);
    painter_tables_[device] = std::move(table);
}

void GpuTextureCache::attachPainter(vornScene* scene) {
    vornPainter_factory* factory = scene ? vorn_painter_factory(scene) : nullptr;
    painter_ = factory ? factory->get_painter("svdag_painter") : nullptr;
    for (auto& [device, table] : painter_tables_)
        table->descriptorBuffer = vornGPU_make_buffer(memory_, status_);
}

PainterDeviceData* GpuTextureCache::painterTable(int device) {
    auto it = painter_tables_.find(device);
    return it == painter_tables_.end() ? nullptr : it->second.get();
}

int GpuTextureCache::surfaceSlot(int surfaceId) {
    int device = 0;
    if (cudaGetDevice(&device) != cudaSuccess) return 0;
    PainterDeviceData* table = painterTable(device);
    if (!table) return 0;
    auto it = table->slots.find(surfaceId);
    if (it != table->slots.end()) return it->second;
    const int slot = static_cast<int>(table->entries.size());
    table->slots[surfaceId] = slot;
    table->descriptors.emplace_back();
    table->entries.emplace_back();
    table->entries.back().surface = surfaceId;
    return slot;
}

int32_t GpuTextureCache::objectId(const vornObject* object) {
    return object ? object->id : -1;
}

int32_t GpuTextureCache::materialId(const vornMaterial* material) {
    return material ? material->id : -1;
}

void GpuTextureCache::uploadRecords(PainterDeviceData& table, size_t slot, cudaStream_t stream) {
    PainterSurfaceEntry& entry = table.entries[slot];
    PainterSurfaceDescriptor& descriptor = table.descriptors[slot];
    if (!entry.layerBuffer) entry.layerBuffer = vornGPU_make_buffer(memory_, status_);
    uploadAsync(status_, *entry.layerBuffer, entry.records.data(),
                entry.records.size() * sizeof(PainterLayerRecord), stream);
    descriptor.layers = addressOf(*entry.layerBuffer);
    descriptor.layerCount = static_cast<int32_t>(entry.records.size());
    const vornCustomSurface* surface = surfaceOf(painter_, entry.surface);
    const std::vector<vornPaint_extra> extras =
        surface ? surface->extra_records() : std::vector<vornPaint_extra>{};
    if (!entry.extraBuffer) entry.extraBuffer = vornGPU_make_buffer(memory_, status_);
    uploadAsync(status_, *entry.extraBuffer, extras.data(), extras.size() * kPainterExtraBytes, stream);
    descriptor.extras = addressOf(*entry.extraBuffer);
    descriptor.extraCount = static_cast<int32_t>(extras.size());
}

void GpuTextureCache::rebuildSurface(PainterDeviceData& table, size_t slot, cudaStream_t stream) {
    PainterSurfaceEntry& entry = table.entries[slot];
    if (entry.arena)
        entry.arena->reset();
    else
        entry.arena = std::make_unique<DeviceArena>(status_, memory_, kPainterArenaChunk);
    entry.records.clear();
    entry.items.clear();
    entry.keys.clear();
    entry.pages.clear();
    const vornCustomSurface* surface = surfaceOf(painter_, entry.surface);
    if (!surface) return;
    entry.contentVersion = surface->content_version();
    entry.structureVersion = surface->structure_version();
    for (const auto& [key, layer] : surface->paint().layers) {
        PainterLayerRecord record;
        record.mode = layer.mode;
        for (int i = 0; i < 6; ++i) record.values[i] = static_cast<float>(layer.values[i]);
        record.opacity = layer.opacity;
        std::memcpy(record.words, layer.words, sizeof record.words);
        PainterLayerPages pages;
        std::vector<uint64_t> table64;
        for (size_t j = 0; j < layer.pages.size(); ++j) {
            auto page = vornGPU_make_buffer(memory_, status_);
            page->resize(kPainterPageBytes);
            if (!vornGPU_failed(status_) && page->data && layer.pages[j])
                checkCuda(status_, cudaMemcpy(page->data, layer.pages[j].get(), kPainterPageBytes,
                                              cudaMemcpyHostToDevice));
            table64.push_back(addressOf(*page));
            pages.pages.push_back(std::move(page));
            pages.versions.push_back(j < layer.page_versions.size() ? layer.page_versions[j] : 0);
        }
        pages.table = vornGPU_make_buffer(memory_, status_);
        uploadAsync(status_, *pages.table, table64.data(), table64.size() * 8, stream);
        record.pages = addressOf(*pages.table);
        PainterLayerItems items;
        for (const vornPaint_item& item : layer.items) {
            items.versions.push_back(item.version);
            items.addresses.push_back(uploadItem(status_, item, *entry.arena, stream, 0));
        }
        record.data = arenaCopy(status_, *entry.arena, layer.data.data(), layer.data.size() * 4, stream);
        record.items =
            arenaCopy(status_, *entry.arena, items.addresses.data(), items.addresses.size() * 8, stream);
        record.object = object_index_ ? object_index_(key) : -1;
        entry.records.push_back(record);
        entry.pages.push_back(std::move(pages));
        entry.items.push_back(std::move(items));
        entry.keys.push_back(key);
    }
    uploadRecords(table, slot, stream);
}

void GpuTextureCache::refreshSurface(PainterDeviceData& table, size_t slot, cudaStream_t stream) {
    PainterSurfaceEntry& entry = table.entries[slot];
    const vornCustomSurface* surface = surfaceOf(painter_, entry.surface);
    if (!surface) return;
    // A layer gone without a structure change cannot be refreshed: the surface is built anew.
    for (int32_t key : entry.keys)
        if (!surface->paint_layer(key)) {
            rebuildSurface(table, slot, stream);
            return;
        }
    entry.contentVersion = surface->content_version();
    entry.structureVersion = surface->structure_version();
    if (!entry.arena) entry.arena = std::make_unique<DeviceArena>(status_, memory_, kPainterArenaChunk);
    for (size_t l = 0; l < entry.keys.size(); ++l) {
        const vornPaint_layer& layer = *surface->paint_layer(entry.keys[l]);
        PainterLayerPages& pages = entry.pages[l];
        PainterLayerItems& items = entry.items[l];
        PainterLayerRecord& record = entry.records[l];
        std::vector<uint64_t> table64;
        for (size_t j = 0; j < layer.pages.size(); ++j) {
            const uint32_t version = j < layer.page_versions.size() ? layer.page_versions[j] : 0;
            if (j >= pages.pages.size()) {
                auto page = vornGPU_make_buffer(memory_, status_);
                page->resize(kPainterPageBytes);
                copyAsync(status_, addressOf(*page), layer.pages[j].get(), kPainterPageBytes, stream);
                pages.pages.push_back(std::move(page));
                pages.versions.push_back(version);
            } else if (version > pages.versions[j]) {
                copyAsync(status_, addressOf(*pages.pages[j]), layer.pages[j].get(), kPainterPageBytes,
                          stream);
                pages.versions[j] = version;
            }
            table64.push_back(addressOf(*pages.pages[j]));
        }
        if (!pages.table) pages.table = vornGPU_make_buffer(memory_, status_);
        uploadAsync(status_, *pages.table, table64.data(), table64.size() * 8, stream);
        record.pages = addressOf(*pages.table);
        record.mode = layer.mode;
        record.data = arenaCopy(status_, *entry.arena, layer.data.data(), layer.data.size() * 4, stream);
        for (size_t j = 0; j < layer.items.size(); ++j) {
            const vornPaint_item& item = layer.items[j];
            if (j >= items.versions.size()) {
                items.versions.push_back(item.version);
                items.addresses.push_back(uploadItem(status_, item, *entry.arena, stream, 0));
            } else if (item.version != items.versions[j]) {
                items.versions[j] = item.version;
                items.addresses[j] = uploadItem(status_, item, *entry.arena, stream, items.addresses[j]);
            }
        }
        record.items =
            arenaCopy(status_, *entry.arena, items.addresses.data(), items.addresses.size() * 8, stream);
    }
    uploadRecords(table, slot, stream);
}

void GpuTextureCache::updatePainter(vornGPU_scene& params, cudaStream_t stream) {
    int device = 0;
    if (cudaGetDevice(&device) != cudaSuccess) return;
    PainterDeviceData* table = painterTable(device);
    if (!table) return;
    for (size_t slot = 0; slot < table->entries.size(); ++slot) {
        const PainterSurfaceEntry& entry = table->entries[slot];
        const vornCustomSurface* surface = surfaceOf(painter_, entry.surface);
        if (!surface) continue;
        if (surface->structure_version() != entry.structureVersion)
            rebuildSurface(*table, slot, stream);
        else if (surface->content_version() != entry.contentVersion)
            refreshSurface(*table, slot, stream);
    }
    if (!table->descriptorBuffer) table->descriptorBuffer = vornGPU_make_buffer(memory_, status_);
    uploadAsync(status_, *table->descriptorBuffer, table->descriptors.data(),
                table->descriptors.size() * sizeof(PainterSurfaceDescriptor), stream);
    params.texture_table = addressOf(*table->descriptorBuffer);
}

}  // namespace vorn::optix

#endif
