// The resource store: keys and buffers, the stopped status word, forwarding to the managers, and
// the environment texture with its level conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu_records_support.h"
#include "gpu_resources.h"
#include "vorn/image.h"

namespace {

using namespace optix_test;

struct Store {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    vornGPU_status status = VORN_GPU_READY;
    Programs programs;
    Textures textures;
    Marks marks;
    vornGPU_resources store{&status, nullptr, &marks, &programs, &textures};
};

TEST(GpuResources, KeysBuffersAndRecords) {
    Store s;
    vornGPU_resources& store = s.store;
    const vornGPU_resource_key b1 = store.newBuffer(1), b2 = store.newBuffer(1);
    EXPECT_EQ(b1.index, 1);
    EXPECT_EQ(b2.index, 2);
    EXPECT_EQ(b1.kind, 1);
    EXPECT_EQ(b1.material, 0xffffffffu);

    const vornGPU_resource_key e0 = store.materialKey(7, true), e1 = store.materialKey(7, true);
    EXPECT_EQ(e0.index, 0);
    EXPECT_EQ(e1.index, 1);
    ASSERT_TRUE(store.resize(e0, 64));
    ASSERT_TRUE(store.resize(e1, 32));
    const uint64_t extra0 = store.pointer(e0), extra1 = store.pointer(e1);
    const vornGPU_resource_key main = store.materialKey(7, false);
    EXPECT_EQ(main.index, -1);
    ASSERT_TRUE(store.resize(main, 16));
    const uint64_t first = store.recordPointer(7);
    EXPECT_NE(first, 0u);
    store.materialKey(7, false);  // a new main record replaces (and frees) the old one
    EXPECT_EQ(store.recordPointer(7), 0u);
    EXPECT_EQ(store.extraCount(7), 2u);
    EXPECT_EQ(store.pointer(e0), extra0);
    EXPECT_EQ(store.pointer(e1), extra1);
    EXPECT_EQ(cuda_sim::bytesAfter(reinterpret_cast<void*>(extra0)), 64u);

    // Keys that find nothing.
    EXPECT_FALSE(store.resize({0, 7, 2, 0}, 8));
    EXPECT_FALSE(store.upload({0, 8, -1, 0}, "x", 1));
    EXPECT_EQ(store.pointer({2, 7, -1, 0}), 0u);

    // A kind-0 key is not a stand-alone buffer: nothing changes.
    const size_t live = cuda_sim::liveAllocations();
    store.releaseBuffer({0, 7, 0, 0});
    EXPECT_EQ(store.pointer(e0), extra0);
    EXPECT_EQ(cuda_sim::liveAllocations(), live);
    store.releaseBuffer(b1);
    EXPECT_EQ(store.find(b1), nullptr);
    EXPECT_NE(store.find(b2), nullptr);

    const unsigned char data[20] = {1, 2, 3, 4, 5};
    const uint64_t record = store.addRecord(9, data, sizeof data);
    ASSERT_NE(record, 0u);
    const std::vector<unsigned char> back = readBack(record);
    ASSERT_EQ(back.size(), sizeof data);
    EXPECT_EQ(std::memcmp(back.data(), data, sizeof data), 0);
    EXPECT_EQ(store.extraCount(9), 1u);

    store.releaseMaterial(7);
    EXPECT_EQ(store.pointer(e0), 0u);
    store.begin();
    EXPECT_EQ(store.materialCount(), 0u);
}

TEST(GpuResources, StoppedStatusWordCopiesNothing) {
    Store s;
    const vornGPU_resource_key key = s.store.materialKey(3, true);
    ASSERT_TRUE(s.store.resize(key, 16));
    s.status = VORN_GPU_CALL_FAILED;
    const size_t copies = cuda_sim::callCount("cudaMemcpy");
    EXPECT_TRUE(s.store.upload(key, "0123456789abcdef", 16));
    EXPECT_EQ(s.store.addRecord(3, "abc", 3), 0u);
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpy"), copies);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), 1u);
}

TEST(GpuResources, ForwardsToTheManagers) {
    Store s;
    const int32_t plastic = s.programs.add("vorn_plastic", 0);
    s.programs.add("checker", 1);
    EXPECT_EQ(s.store.findProgram("vorn_plastic"), plastic);
    EXPECT_LT(s.store.findProgram("missing"), 0);
    EXPECT_EQ(s.store.programKind(plastic), 0);
    EXPECT_EQ(s.store.programKind(12345), 1);  // not listed
    EXPECT_TRUE(s.store.isTextureProgram("checker"));
    EXPECT_FALSE(s.store.isTextureProgram("vorn_plastic"));
    s.textures.files["wood.png"] = 0x99;
    EXPECT_TRUE(s.store.loadTexture(nullptr, "wood.png"));
    EXPECT_FALSE(s.store.loadTexture(nullptr, "none.png"));
    ASSERT_NE(s.store.findTexture("wood.png"), nullptr);
    EXPECT_EQ(s.store.findTexture("wood.png")->handle(), 0x99u);
    s.store.dropTextureUses(4);
    EXPECT_EQ(s.textures.dropped, std::vector<uint32_t>{4});
    s.store.markObject(5);
    s.store.markObject(6);
    EXPECT_EQ(s.marks.ids, (std::vector<int32_t>{5, 6}));
    s.store.clearMarkedObjects();
    EXPECT_TRUE(s.marks.ids.empty());
}

// An image whose levels 1 and up are RGBA floats (level i holds the value i + 1).
struct LevelImage : vornImage {
    int levels = 3;
    std::vector<std::vector<float>> pixels;
    LevelImage(int w, int h) {
        width = w, height = h;
        for (int i = 0; i < levels; ++i)
            pixels.emplace_back(static_cast<size_t>(std::max(w >> i, 1) * std::max(h >> i, 1) * 4),
                                static_cast<float>(i + 1));
    }
    int level_count() const override { return levels; }
    const float* level_pixels(int level) const override {
        return level >= 0 && level < levels ? pixels[static_cast<size_t>(level)].data() : nullptr;
    }
};

TEST(GpuResources, EnvironmentTextureOverTheLevels) {
    Store s;
    LevelImage image(8, 4);
    const uint64_t texture = s.store.createEnvironmentTexture(&image);
    ASSERT_NE(texture, 0u);
    cuda_sim::TextureInfo info;
    ASSERT_TRUE(cuda_sim::textureInfo(texture, &info));
    const cudaTextureDesc& t = info.texture;
    EXPECT_EQ(info.resource.resType, cudaResourceTypeMipmappedArray);
    EXPECT_EQ(t.addressMode[0], cudaAddressModeWrap);
    EXPECT_EQ(t.addressMode[1], cudaAddressModeClamp);
    EXPECT_EQ(t.addressMode[2], cudaAddressModeWrap);
    EXPECT_EQ(t.filterMode, cudaFilterModeLinear);
    EXPECT_EQ(t.readMode, cudaReadModeElementType);
    EXPECT_EQ(t.normalizedCoords, 1);
    EXPECT_EQ(t.maxAnisotropy, 1u);
    EXPECT_EQ(t.mipmapFilterMode, cudaFilterModePoint);
    const float border[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(t.borderColor, border, sizeof border), 0);
    EXPECT_FLOAT_EQ(t.maxMipmapLevelClamp, 2.0f);
    EXPECT_FLOAT_EQ(t.minMipmapLevelClamp, 0.0f);
    // Each level holds its pixels.
    for (unsigned i = 0; i < 3; ++i) {
        cudaArray_t level = nullptr;
        ASSERT_EQ(cudaGetMipmappedArrayLevel(&level, info.resource.res.mipmap.mipmap, i), cudaSuccess);
        cuda_sim::ArrayInfo a;
        ASSERT_TRUE(cuda_sim::arrayInfo(level, &a));
        EXPECT_EQ(a.extent.width, static_cast<size_t>(8 >> i));
        const auto* data = static_cast<const float*>(cuda_sim::arrayData(level));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[0], static_cast<float>(i + 1)) << i;
    }
    EXPECT_EQ(s.store.environmentTextureCount(), 1u);
    s.store.releaseEnvironmentTexture(texture + 1);  // not one of ours
    EXPECT_EQ(s.store.environmentTextureCount(), 1u);
    s.store.releaseEnvironmentTexture(texture);
    EXPECT_EQ(s.store.environmentTextureCount(), 0u);
    EXPECT_FALSE(cuda_sim::textureInfo(texture, &info));
}

TEST(GpuResources, FailedLevelCopyGivesNoTexture) {
    Store s;
    LevelImage image(8, 4);
    vorn_test::MessageCapture capture;
    cuda_sim::failCall("cudaMemcpy2DToArray", 2, cudaErrorInvalidValue);
    EXPECT_EQ(s.store.createEnvironmentTexture(&image), 0u);
    EXPECT_EQ(capture.count("Error setting up environment!\n"), 1);
    EXPECT_EQ(s.store.environmentTextureCount(), 0u);
}

TEST(GpuResources, LevelToRgbaSampleTypes) {
    // RGBE: exponent 0 is black with alpha 0; else 2^(e - 136) (m + 0.5).
    vornImage rgbe;
    rgbe.kind = VORN_IMAGE_RGBE;
    rgbe.width = 2, rgbe.height = 1, rgbe.channels = 4;
    unsigned char rgbePixels[8] = {200, 100, 50, 0, 127, 63, 0, 136};
    rgbe.data = rgbePixels;
    vornGPU_level level;
    ASSERT_TRUE(vorn_optix::level_to_rgba(rgbe, 0, level));
    EXPECT_EQ(level.width, 2);
    EXPECT_EQ(level.pitch, 32u);
    EXPECT_EQ(level.bytes, 32u);
    EXPECT_EQ(level.elements, 8u);
    const float expected[8] = {0, 0, 0, 0, 127.5f, 63.5f, 0.5f, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(level.data[i], expected[i]) << i;
    vorn_free(level.data);

    // One float channel and one byte channel spread to R, G and B with alpha 1.
    float grey[2] = {0.25f, 2.0f};
    vornImage floats;
    floats.kind = VORN_IMAGE_FLOAT;
    floats.width = 2, floats.height = 1, floats.channels = 1;
    floats.data = grey;
    ASSERT_TRUE(vorn_optix::level_to_rgba(floats, 0, level));
    const float f[8] = {0.25f, 0.25f, 0.25f, 1, 2, 2, 2, 1};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(level.data[i], f[i]) << i;
    vorn_free(level.data);

    unsigned char bytes[2] = {255, 51};
    vornImage eight;
    eight.kind = VORN_IMAGE_RGB8;
    eight.width = 2, eight.height = 1, eight.channels = 1;
    eight.data = bytes;
    ASSERT_TRUE(vorn_optix::level_to_rgba(eight, 0, level));
    const float b[8] = {1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 1};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(level.data[i], b[i]) << i;
    vorn_free(level.data);

    // Four 8-bit channels keep their alpha; a level the image lacks converts nothing.
    unsigned char rgba[4] = {0, 255, 0, 51};
    eight.width = 1, eight.channels = 4, eight.data = rgba;
    ASSERT_TRUE(vorn_optix::level_to_rgba(eight, 0, level));
    EXPECT_FLOAT_EQ(level.data[3], 0.2f);
    vorn_free(level.data);
    EXPECT_FALSE(vorn_optix::level_to_rgba(eight, 1, level));
    EXPECT_EQ(level.data, nullptr);
    eight.data = nullptr;
    rgbe.data = nullptr;
    floats.data = nullptr;
}

}  // namespace
