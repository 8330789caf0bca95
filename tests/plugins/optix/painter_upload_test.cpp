// The painter tables of the texture cache on simulated devices: slots, rebuilds and refreshes by
// version, the arena, and the descriptor array in the launch block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gpu_geometry.h"
#include "gpu_texture_cache.h"
#include "launch_parameters.h"
#include "sim_devices.h"
#include "vorn/painter.h"
#include "vorn_test_support.h"

using namespace optix_test;
using namespace vorn::optix;

namespace {

template <class T>
T deviceRead(uint64_t address) {
    T v{};
    EXPECT_EQ(cudaMemcpy(&v, reinterpret_cast<const void*>(address), sizeof v, cudaMemcpyDeviceToHost),
              cudaSuccess);
    return v;
}

std::shared_ptr<const unsigned char[]> page(unsigned char fill) {
    std::shared_ptr<unsigned char[]> p(new unsigned char[VORN_PAINT_PAGE_BYTES]);
    std::memset(p.get(), fill, VORN_PAINT_PAGE_BYTES);
    return p;
}

struct Painted {
    SimDevices devices{{{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}, {"Sim C", 1000 * MB}}};
    vorn_test::Session session;
    vornGPU_status status = VORN_GPU_READY;
    Context a{0}, b{1};
    vornGPU_geometry memory{&status, nullptr};
    GpuTextureCache cache{&status, &memory};
    vornGPU_scene params{};
    vornPainter* painter = nullptr;

    Painted() {
        memory.addContext(&a);
        memory.addContext(&b);
        cache.addDevice(0);
        cache.addDevice(1);
        cache.attachPainter(session.scene());
        cache.setObjectIndexSource([](int32_t id) { return id == 5 ? 3 : -1; });
        painter = vorn_painter_factory(session.scene())->get_painter("svdag_painter");
        cudaSetDevice(0);
    }
    vornCustomSurface* surface(vorn::SurfaceId id) { return painter->custom_surface(id); }
    // A surface with two layers (keys 5 and 6); the first has two pages and one item.
    vorn::SurfaceId paintedSurface() {
        const vorn::SurfaceId id = painter->create_surface("wall", 64);
        vornPaint_data& d = surface(id)->paint();
        d.structure_version = 1;
        d.content_version = 1;
        vornPaint_layer& l = d.layers[5];
        l.mode = 0x3F800000u;  // bits of 1.0f
        for (int i = 0; i < 6; ++i) l.values[i] = 0.5 * (i + 1);
        l.opacity = 0.75f;
        l.words[0] = 11, l.words[1] = 12, l.words[2] = 13;
        l.data = {1, 2, 3};
        vornPaint_item item;
        item.header[0] = 0xAB;
        item.entries.resize(2);
        item.entries[1][0] = 0xCD;
        item.version = 1;
        l.items.push_back(item);
        l.pages = {page(1), page(2)};
        l.page_versions = {1, 1};
        d.layers[6];  // an empty layer whose key names no object
        vornPaint_extra extra{};
        extra[0] = 9;
        d.extras = {extra};
        return id;
    }
    PainterSurfaceDescriptor descriptor(int slot) {
        return deviceRead<PainterSurfaceDescriptor>(params.texture_table + 24 * static_cast<uint64_t>(slot));
    }
    PainterLayerRecord record(int slot, int layer) {
        return deviceRead<PainterLayerRecord>(descriptor(slot).layers + 72 * static_cast<uint64_t>(layer));
    }
};

}  // namespace

TEST(PainterUpload, SlotsPerDevice) {
    Painted p;
    EXPECT_EQ(p.cache.surfaceSlot(42), 0);
    EXPECT_EQ(p.cache.surfaceSlot(7), 1);
    EXPECT_EQ(p.cache.surfaceSlot(42), 0);
    cudaSetDevice(1);
    EXPECT_EQ(p.cache.surfaceSlot(7), 0);  // its own table
    cudaSetDevice(2);
    EXPECT_EQ(p.cache.surfaceSlot(7), 0);  // no table
    EXPECT_EQ(p.cache.painterTable(2), nullptr);
}

TEST(PainterUpload, NoSurfacesStillWritesTheDescriptorAddress) {
    Painted p;
    p.params.texture_table = 99;
    p.cache.updatePainter(p.params, p.a.stream());
    EXPECT_EQ(p.cache.painterTable(0)->descriptorBuffer->size, 0u);
    EXPECT_EQ(p.params.texture_table, 0u);
    cudaSetDevice(2);
    p.params.texture_table = 99;
    p.cache.updatePainter(p.params, nullptr);  // no table: the block stays
    EXPECT_EQ(p.params.texture_table, 99u);
}

TEST(PainterUpload, RebuildUploadsRecordsPagesItemsAndExtras) {
    Painted p;
    const vorn::SurfaceId id = p.paintedSurface();
    ASSERT_EQ(p.cache.surfaceSlot(static_cast<int>(id)), 0);
    p.cache.updatePainter(p.params, p.a.stream());
    ASSERT_NE(p.params.texture_table, 0u);
    const PainterSurfaceDescriptor d = p.descriptor(0);
    EXPECT_EQ(d.layerCount, 2);
    EXPECT_EQ(d.extraCount, 1);
    EXPECT_EQ(deviceRead<uint8_t>(d.extras), 9);
    const PainterLayerRecord r = p.record(0, 0);
    EXPECT_EQ(r.mode, 0x3F800000u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.values[i], static_cast<float>(0.5 * (i + 1)));
    EXPECT_EQ(r.opacity, 0.75f);
    EXPECT_EQ(r.words[2], 13u);
    EXPECT_EQ(r.object, 3);
    EXPECT_EQ(p.record(0, 1).object, -1);
    EXPECT_EQ(deviceRead<uint32_t>(r.data + 8), 3u);
    const uint64_t itemBlock = deviceRead<uint64_t>(r.items);
    EXPECT_EQ(deviceRead<uint8_t>(itemBlock), 0xAB);
    EXPECT_EQ(deviceRead<uint8_t>(itemBlock + 32 + 48), 0xCD);
    const uint64_t page1 = deviceRead<uint64_t>(r.pages + 8);
    EXPECT_EQ(cuda_sim::bytesAfter(reinterpret_cast<void*>(page1)), kPainterPageBytes);
    EXPECT_EQ(deviceRead<uint8_t>(page1 + 1000), 2);
    EXPECT_EQ(cuda_sim::deviceOf(reinterpret_cast<void*>(page1)), 0);
}

TEST(PainterUpload, VersionsChooseRebuildRefreshOrNothing) {
    Painted p;
    const vorn::SurfaceId id = p.paintedSurface();
    p.cache.surfaceSlot(static_cast<int>(id));
    p.cache.updatePainter(p.params, p.a.stream());
    vornPaint_data& d = p.surface(id)->paint();
    const uint64_t pagesBefore = p.record(0, 0).pages;
    const uint64_t page0 = deviceRead<uint64_t>(pagesBefore), page1 = deviceRead<uint64_t>(pagesBefore + 8);

    // Equal versions: only the descriptor array moves.
    size_t copies = cuda_sim::callCount("cudaMemcpyAsync");
    const size_t allocations = cuda_sim::callCount("cudaMalloc");
    p.cache.updatePainter(p.params, p.a.stream());
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpyAsync"), copies + 1);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), allocations);

    // Content alone: page 0 grew its version, page 1 did not (its new bytes stay on the host);
    // a third page gets a new buffer, the old ones keep theirs.
    vornPaint_layer& l = d.layers[5];
    l.pages = {page(7), page(8), page(9)};
    l.page_versions = {2, 1, 1};
    l.mode = 5;
    l.values[0] = 100.0;
    d.content_version = 2;
    p.cache.updatePainter(p.params, p.a.stream());
    PainterLayerRecord r = p.record(0, 0);
    EXPECT_EQ(deviceRead<uint64_t>(r.pages), page0);
    EXPECT_EQ(deviceRead<uint64_t>(r.pages + 8), page1);
    const uint64_t page2 = deviceRead<uint64_t>(r.pages + 16);
    EXPECT_NE(page2, 0u);
    EXPECT_EQ(deviceRead<uint8_t>(page0), 7);
    EXPECT_EQ(deviceRead<uint8_t>(page1), 2);  // not copied
    EXPECT_EQ(deviceRead<uint8_t>(page2), 9);
    EXPECT_EQ(r.mode, 5u);         // refreshed
    EXPECT_EQ(r.values[0], 0.5f);  // kept from the rebuild

    // Structure changed, content equal: rebuilt (new page buffers, values read again).
    d.structure_version = 2;
    p.cache.updatePainter(p.params, p.a.stream());
    r = p.record(0, 0);
    EXPECT_EQ(r.values[0], 100.0f);
    EXPECT_EQ(deviceRead<uint8_t>(deviceRead<uint64_t>(r.pages + 8)), 8);

    // A layer gone without a structure change: rebuilt instead of refreshed.
    d.layers.erase(6);
    d.content_version = 3;
    p.cache.updatePainter(p.params, p.a.stream());
    EXPECT_EQ(p.descriptor(0).layerCount, 1);
}

TEST(PainterUpload, ArenaGranulesChunksAndReallocation) {
    Painted p;
    DeviceArena arena(&p.status, &p.memory, kPainterArenaChunk);
    EXPECT_EQ(arena.chunkCount(), 1u);
    const uint64_t a = arena.allocate(1);
    const uint64_t b = arena.allocate(20);
    EXPECT_EQ(b - a, 16u);
    EXPECT_EQ(arena.reallocate(b, 32), b);  // 20 took 32: still fits
    const uint64_t c = arena.reallocate(b, 33);
    EXPECT_NE(c, b);
    const uint64_t big = arena.allocate(kPainterArenaChunk + 1);
    EXPECT_NE(big, 0u);
    ASSERT_EQ(arena.chunkCount(), 2u);
    EXPECT_EQ(arena.chunkBytes(1), kPainterArenaChunk + 16);
    arena.reset();
    EXPECT_EQ(arena.chunkCount(), 1u);
    p.status = VORN_GPU_CALL_FAILED;
    EXPECT_EQ(arena.allocate(8), 0u);
}
