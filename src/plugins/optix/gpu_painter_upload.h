#pragma once
// The painter's data on the devices: per device a table of painted surfaces, each with its layer
// records, page buffers, items and extra records in device memory, and one descriptor per surface
// that the GPU programs read through the launch block. Before a frame the versions of every
// surface are compared with the uploaded ones: a structure change rebuilds the surface, a content
// change uploads only grown pages and changed items.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gpu_buffer.h"
#include "solmere_cuda/cuda_api.h"

struct vornObject;
struct vornMaterial;
class vornPainter;
class vornGPU_memory;

namespace vorn::optix {

// The GPU object index of a scene-object identifier (-1 when there is none).
using PainterObjectIndex = std::function<int(int32_t identifier)>;

struct PainterSurfaceDescriptor {
    uint64_t layers = 0;  // device address of the layer records
    uint64_t extras = 0;  // device address of the extra records
    int32_t layerCount = 0;
    int32_t extraCount = 0;
};
static_assert(sizeof(PainterSurfaceDescriptor) == 24, "a painter descriptor is 24 bytes");

struct PainterLayerRecord {
    uint32_t mode = 0;
    float values[6] = {};
    float opacity = 0;
    uint32_t words[3] = {};
    int32_t object = -1;  // GPU index of the object the layer's key names
    uint64_t data = 0;    // the layer's 4-byte values
    uint64_t items = 0;   // one device address per item
    uint64_t pages = 0;   // one device address per page
};
static_assert(sizeof(PainterLayerRecord) == 72, "a painter layer record is 72 bytes");
static_assert(offsetof(PainterLayerRecord, object) == 44);
static_assert(offsetof(PainterLayerRecord, data) == 48);
static_assert(offsetof(PainterLayerRecord, pages) == 64);

constexpr uint64_t kPainterPageBytes = 1u << 20;
constexpr uint64_t kPainterArenaChunk = 10u << 20;
constexpr uint64_t kPainterExtraBytes = 40;

// A bump allocator of device memory in chunks; blocks are 16-byte multiples.
class DeviceArena {
public:
    DeviceArena(vornGPU_status* status, vornGPU_memory* memory, uint64_t chunkSize);
    uint64_t allocate(uint64_t size);
    uint64_t reallocate(uint64_t previous, uint64_t size);
    // Keeps the first chunk, forgets every block.
    void reset();
    size_t chunkCount() const { return chunks_.size(); }
    uint64_t chunkBytes(size_t i) const { return chunks_[i]->size; }

private:
    vornGPU_status* status_;
    vornGPU_memory* memory_;
    uint64_t chunk_;
    std::vector<vornGPU_buffer_ptr> chunks_;
    uint32_t offset_ = 0;
    std::unordered_map<uint64_t, uint64_t> sizes_;
};

struct PainterLayerPages {
    vornGPU_buffer_ptr table;
    std::vector<vornGPU_buffer_ptr> pages;
    std::vector<uint32_t> versions;
};

struct PainterLayerItems {
    std::vector<uint32_t> versions;
    std::vector<uint64_t> addresses;
};

struct PainterSurfaceEntry {
    vornGPU_buffer_ptr layerBuffer;
    vornGPU_buffer_ptr extraBuffer;
    std::vector<PainterLayerPages> pages;
    std::vector<PainterLayerRecord> records;
    std::vector<PainterLayerItems> items;
    std::vector<int32_t> keys;
    uint32_t contentVersion = 0;
    uint32_t structureVersion = 0;
    int32_t surface = 0;
    std::unique_ptr<DeviceArena> arena;
};

struct PainterDeviceData {
    std::unordered_map<int, int> slots;
    std::vector<PainterSurfaceDescriptor> descriptors;
    std::vector<PainterSurfaceEntry> entries;
    vornGPU_buffer_ptr descriptorBuffer;
};

}  // namespace vorn::optix
