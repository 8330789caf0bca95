// The launch-parameter block's writers: render settings, camera vectors, lenses, region, tables.
#include "launch_parameters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"

namespace {

using namespace vorn_optix;

// Fills one record twice from the same inputs: first with the offset marked unknown and the
// default scale, then with both given. The second call has to overwrite what the first one left.
TEST(LaunchParameters, RenderSettingsRecord) {
    RenderSettingsInputs in;
    in.hash_scales[0] = 0;  // not positive: 0, not infinity
    in.hash_scales[1] = 2;
    in.bounding_sphere[3] = 12.5;
    // Every element holds its own index, so a stored value names its source: matrix[1] == 4 means
    // element 4 went to place 1, which a plain copy would not give.
    for (int i = 0; i < 16; ++i) in.scene_matrix[i] = i;
    vornGPU_render_settings r;
    // The 0x55 fill tells a skipped field from one written as zero; the unused44 check below
    // depends on it.
    std::memset(&r, 0x55, sizeof(r));
    fillRenderSettings(in, r);
    EXPECT_FLOAT_EQ(r.surface_offset, 2e-4f);  // the query failed
    EXPECT_EQ(r.scale, 1.0f);
    EXPECT_EQ(r.inv_hash_scales[0], 0.0f);
    EXPECT_FLOAT_EQ(r.inv_hash_scales[1], 1.0f / (13.856406f * 2));
    EXPECT_EQ(r.mask, 0xffffu);
    EXPECT_EQ(r.bounding_sphere[3], 12.5f);
    EXPECT_EQ(r.matrix[1], 4.0f);  // transposed
    EXPECT_EQ(r.matrix[4], 1.0f);
    EXPECT_EQ(r.unused44[0], 0x55);  // not written
    // A known offset of 0.5 is expected to come out as 10, not as given, while the scale of 3
    // passes through unchanged.
    in.surface_offset_known = true;
    in.surface_offset = 0.5f;
    in.scale = 3;
    fillRenderSettings(in, r);
    EXPECT_EQ(r.surface_offset, 10.0f);
    EXPECT_EQ(r.scale, 3.0f);
}

TEST(LaunchParameters, CameraVectorOrder) {
    float v[10][3];
    // Each input vector is filled with its own index, so the expected table reads as "slot 0 takes
    // vector 5, slot 8 takes vector 0".
    for (int i = 0; i < 10; ++i) v[i][0] = v[i][1] = v[i][2] = static_cast<float>(i);
    vornGPU_scene s{};
    storeCameraVectors(v, s);
    const float expected[10] = {5, 6, 7, 2, 3, 4, 8, 9, 0, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.camera_vectors[i][1], expected[i]) << i;
}

TEST(LaunchParameters, Lenses) {
    vornGPU_scene s{};
    // A marker: dof[0] is 0, so if the unknown lens name below were copied after all, this 7 would
    // be lost.
    s.lens_dof[0] = 7;
    float dof[19];
    for (int i = 0; i < 19; ++i) dof[i] = 0.5f * i;
    storeLens("lens_other", dof, sizeof(dof), s);
    EXPECT_EQ(s.lens_kind, 0);
    EXPECT_EQ(s.lens_dof[0], 7.0f);
    // The right name without data must not select the lens either, so the kind stays 0.
    storeLens("rtrt_dof_effect", nullptr, 0, s);
    EXPECT_EQ(s.lens_kind, 0);
    storeLens("rtrt_dof_effect", dof, sizeof(dof), s);
    EXPECT_EQ(s.lens_kind, 1);
    EXPECT_EQ(s.lens_dof[18], 9.0f);

    // 240 bytes: 16 doubles take the first 128, then 28 four-byte integers take 112.
    unsigned char panorama[240];
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = i + 1;
    std::memcpy(panorama, m, sizeof(m));
    for (int i = 0; i < 28; ++i) {
        const uint32_t value = 100u + static_cast<uint32_t>(i);
        std::memcpy(panorama + 128 + 4 * i, &value, 4);
    }
    storeLens("lens_panorama_map", panorama, sizeof(panorama), s);
    EXPECT_EQ(s.lens_kind, 2);
    EXPECT_EQ(s.lens_matrix[1], 5.0f);  // transposed floats at 280
    EXPECT_EQ(s.lens_matrix[4], 2.0f);
    // Bytes 64 to 127 are the doubles m[8] to m[15]; they arrive here unconverted, although the
    // same doubles also feed the float matrix.
    EXPECT_EQ(std::memcmp(s.lens_raw, panorama + 64, 64), 0);
    EXPECT_EQ(s.lens_panorama[27], 127u);
}

TEST(LaunchParameters, RegionByMode) {
    // The order is x start, x end, y start, y end, enabled, as the x checks below show: 5 and 15
    // are columns, 10 and 20 are rows.
    const Region given{5, 15, 10, 20, false};
    {
        vornGPU_scene s{};
        int32_t frame[6] = {0, 0, -1, -1, -1, -1};
        storeRegion(1, 100, given, s, frame);
        // Mode 1 turns the rows over in a frame of 100: the end 20 becomes the start 100 - 20 =
        // 80, and the start 10 becomes the end 90.
        EXPECT_EQ(s.region_y[0], 80);
        EXPECT_EQ(s.region_y[1], 90);
        EXPECT_EQ(s.region_x[0], 5);
        EXPECT_EQ(s.region_x[1], 15);
        EXPECT_EQ(frame[3], 80);
        EXPECT_EQ(frame[5], 90);
        // Rows of -1 mean unset and must skip the turning, which would otherwise make 101 of them.
        storeRegion(1, 100, Region{0, 4, -1, -1, false}, s, frame);
        EXPECT_EQ(s.region_y[0], -1);
        EXPECT_EQ(s.region_y[1], -1);
    }
    {
        vornGPU_scene s{};
        int32_t frame[6] = {0, 0, -1, -1, -1, -1};
        storeRegion(2, 100, given, s, frame);
        // Mode 2 counts from the last row, 99, so both values are one less than in mode 1: 99 - 20
        // = 79 and 99 - 10 = 89. It also enables the region although the input says false.
        EXPECT_EQ(s.region_y[0], 79);
        EXPECT_EQ(s.region_y[1], 89);
        EXPECT_EQ(s.region_enabled, 1);
        EXPECT_EQ(frame[2], 5);
    }
    {
        vornGPU_scene s{};
        int32_t frame[6] = {0, 0, -1, -1, -1, -1};
        storeRegion(0, 100, Region{1, 2, 3, 4, true}, s, frame);
        EXPECT_EQ(s.region_y[0], 3);
        EXPECT_EQ(s.region_y[1], 4);
        EXPECT_EQ(s.region_enabled, 1);
        EXPECT_EQ(frame[3], -1);  // mode 0 leaves the frame record
    }
}

TEST(LaunchParameters, ContextBlockAfterInit) {
    optix_test::SimDevices devices({{"Sim A", 1000 * optix_test::MB}});
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    {
        vornOptix context(0, -1);
        EXPECT_EQ(context.params().region_x[0], -1);
        EXPECT_EQ(context.params().region_y[1], -1);
        EXPECT_EQ(context.params().region_enabled, 0);
        // Set before init to show that init clears the flags again.
        context.params().flags = 3;
        context.init(nullptr);
        ASSERT_EQ(context.status(), 1u);
        EXPECT_EQ(context.params().flags, 0);
        const uint64_t base = reinterpret_cast<uint64_t>(context.buffer(vornOptix::kConstantTables)->data);
        ASSERT_NE(base, 0u);
        // The five tables share one buffer, with starts 4096, 2048, 256 and 1024 bytes apart. The
        // addresses are device addresses taken from the buffer, so they are valid only after init.
        const uint64_t expected[5] = {base, base + 4096, base + 6144, base + 6400, base + 7424};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(context.params().tables[i], expected[i]) << i;
        context.exit(nullptr);
    }
    vorn_optix_test::setLibrary(nullptr);
}

}  // namespace
