// The constant sample tables: layout, first values, ranges and their upload.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gpu_sample_tables.h"
#include "sim_devices.h"

namespace {

using namespace optix_test;
using T = vornOptix_constant_tables;

TEST(GpuSampleTables, OrderedDitherColumnByColumn) {
    const auto& t = T::tables();
    const int k8[16] = {0, 48, 12, 60, 3, 51, 15, 63, 32, 16, 44, 28, 35, 19, 47, 31};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.dither8[i], k8[i] / 64.0f) << i;
    const float k16[9] = {0,         0.75f,     0.1875f,   0.9375f,    0.046875f,
                          0.796875f, 0.234375f, 0.984375f, 0.01171875f};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.dither16[i], k16[i]) << i;
    std::set<float> seen8(t.dither8.begin(), t.dither8.end()), seen16(t.dither16.begin(), t.dither16.end());
    EXPECT_EQ(seen8.size(), 64u);
    EXPECT_EQ(seen16.size(), 256u);
    EXPECT_EQ(*seen16.rbegin(), 255.0f / 256.0f);
}

TEST(GpuSampleTables, PointSetsAndCounts) {
    const auto& t = T::tables();
    for (const float* p : {t.points512.data(), t.points256.data()}) {
        EXPECT_EQ(p[0], 0.5f);
        EXPECT_EQ(p[1], 0.5f);
    }
    for (float v : t.points512) ASSERT_TRUE(v > 0 && v < 1);
    for (float v : t.points256) ASSERT_TRUE(v > 0 && v < 1);
    std::set<int> counts(t.counts.begin(), t.counts.end());
    EXPECT_EQ(*counts.begin(), 0);
    EXPECT_EQ(*counts.rbegin(), 5);
    // Evenly spread: each quarter of the unit square holds a quarter of the 512 pairs, give or take.
    int quarter = 0;
    for (int i = 0; i < 512; ++i) quarter += t.points512[2 * i] < 0.5f && t.points512[2 * i + 1] < 0.5f;
    EXPECT_NEAR(quarter, 128, 8);
}

TEST(GpuSampleTables, UploadFillsOneBufferAndTheBlock) {
    SimDevices devices({{"Sim A", 100 * MB}});
    vornGPU_status status = 0;
    vornGPU_buffer buffer;
    buffer.status = &status;
    vornGPU_scene params{};
    T::upload(buffer, params);
    ASSERT_EQ(buffer.size, 8448u);
    const uint64_t base = reinterpret_cast<uint64_t>(buffer.data);
    const uint64_t offsets[5] = {0, 4096, 6144, 6400, 7424};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(params.tables[i], base + offsets[i]);
    std::vector<unsigned char> back(8448);
    ASSERT_EQ(cudaMemcpy(back.data(), buffer.data, back.size(), cudaMemcpyDeviceToHost), cudaSuccess);
    const auto& t = T::tables();
    EXPECT_EQ(std::memcmp(back.data(), t.points512.data(), 4096), 0);
    EXPECT_EQ(std::memcmp(back.data() + 4096, t.points256.data(), 2048), 0);
    EXPECT_EQ(std::memcmp(back.data() + 6144, t.dither8.data(), 256), 0);
    EXPECT_EQ(std::memcmp(back.data() + 6400, t.dither16.data(), 1024), 0);
    EXPECT_EQ(std::memcmp(back.data() + 7424, t.counts.data(), 1024), 0);
    // A second upload keeps the buffer.
    void* before = buffer.data;
    T::upload(buffer, params);
    EXPECT_EQ(buffer.data, before);
    // A failed word allocates nothing more.
    buffer.free();
    status = 5;
    T::upload(buffer, params);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(params.tables[0], 0u);
}

}  // namespace
