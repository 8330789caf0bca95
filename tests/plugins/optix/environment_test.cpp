// The environment and backplate block: settings, entries, matrices, backplate and its mapping,
// reloads by key, unreadable settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gpu_environment.h"
#include "gpu_records_support.h"
#include "optix_math.h"
#include "test_rt_api.h"
#include "vorn/environment_settings.h"
#include "vorn/gpu.h"
#include "vorn/image.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using namespace optix_test;

// Serves the settings a test has placed in it. It answers for camera -1 and settings kind 25 and
// refuses the others, so a lookup with a wrong key fails instead of getting plausible data.
class EnvironmentApi : public vorn_test::NullRtApi {
public:
    vornEnvironment_settings settings;
    vornEnvironment_lighting lighting;
    bool available = true;
    uint8_t kind25 = 0;
    bool environment_settings_get(void* record, unsigned camera, bool) override {
        if (!available || camera != static_cast<unsigned>(-1)) return false;
        std::memcpy(record, &settings, sizeof(settings));
        return true;
    }
    bool settings_get(vornRT_settings* block, unsigned kind) override {
        if (kind != 25) return false;
        block->value.b = kind25;
        return true;
    }
};

// Counts the reloads and still runs the real load, so the block is filled as usual.
class CountingEnvironment : public vornOptix_environment {
public:
    int loads = 0;
    void load(vornScene* scene) override {
        ++loads;
        vornOptix_environment::load(scene);
    }
};

// Gives each test an environment block on a simulated device, with a 640 x 480 frame that the
// mapping test relies on.
struct Env {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    vorn_test::Session session;
    vornGPU_status status = VORN_GPU_READY;
    Programs programs;
    Textures textures;
    Marks marks;
    // Holds the addresses of the status, marks, programs and textures, which are therefore
    // declared before it and outlive it.
    vornGPU_resources store{&status, nullptr, &marks, &programs, &textures};
    EnvironmentApi api;
    CountingEnvironment env;
    Env() {
        vorn_set_rt_api(session.scene(), &api);
        // The settings reach the lighting data through this pointer, so a test can change the
        // lighting afterwards without setting it again.
        api.settings.data[0] = &api.lighting;
        session.scene()->options.width = 640;
        session.scene()->options.height = 480;
        env.create_block(session.scene(), &store);
    }
    ~Env() {
        // Released while the session, store and devices still exist. The API is detached next,
        // because it is destroyed before the session that points to it.
        env.release(session.scene());
        vorn_set_rt_api(session.scene(), nullptr);
    }
    vornScene* scene() { return session.scene(); }
    const vornGPU_environment& block() { return *env.block(); }
    // Reads the block back from device memory; block() shows the host copy, which may differ until
    // an upload.
    vornGPU_environment device() {
        vornGPU_environment b;
        cudaMemcpy(&b, reinterpret_cast<void*>(env.block_address()), sizeof(b), cudaMemcpyDeviceToHost);
        return b;
    }
};

TEST(OptixEnvironment, EntriesAreCutTo2048) {
    Env e;
    std::vector<float> entries(3000 * 3);
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<float>(i);
    e.api.lighting.entry_count = 3000;
    e.api.lighting.entries = entries.data();
    e.api.lighting.extent = 12.5f;
    e.api.kind25 = 1;
    e.env.refresh(e.scene(), true);
    const vornGPU_environment d = e.device();
    EXPECT_EQ(d.entry_count, 2048u);
    // The last entry kept is number 2047, whose third float is 2047 x 3 + 2 = 6143. The 952
    // entries beyond it are dropped without shrinking the others.
    EXPECT_EQ(d.entries[2047][2], static_cast<float>(2047 * 3 + 2));
    EXPECT_EQ(d.extent, 12.5f);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&d)[173], 1);
}

TEST(OptixEnvironment, BackplateAndFactors) {
    struct Case {
        int mode;
        float f1, f2;
        int64_t backplate;
        float at256, at260;
    };
    // In the first case the factors 0 and -2 both come out as 1, which also avoids a division by
    // zero. In the second, 3 is kept and 4 is stored as its inverse 0.25. Mode 1 leaves the
    // backplate at -1 although its file is known.
    for (const Case& c : {Case{1, 0.0f, -2.0f, -1, 1.0f, 1.0f}, Case{2, 3.0f, 4.0f, 0x4242, 3.0f, 0.25f}}) {
        Env e;
        e.textures.files["plate.png"] = 0x4242;
        e.api.settings.kind = c.mode;
        e.api.settings.second_text = "plate.png";
        vorn_gpu_settings(e.scene())->factor1 = c.f1;
        vorn_gpu_settings(e.scene())->factor2 = c.f2;
        e.env.refresh(e.scene(), true);
        EXPECT_EQ(e.block().backplate, c.backplate) << c.mode;
        EXPECT_EQ(e.block().factor1, c.at256);
        EXPECT_EQ(e.block().inv_factor2, c.at260);
        if (c.mode == 2) {
            // The texture is held under user number -2, so the environment counts as one of its
            // users.
            EXPECT_EQ(e.textures.loaded.at("plate.png").users.count(static_cast<uint32_t>(-2)), 1u);
        }
    }
}

TEST(OptixEnvironment, MatrixProductAndInverse) {
    Env e;
    double scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // Scaling and shifting do not commute: 2x + 3 in one order, 2(x + 3) = 2x + 6 in the other. A
    // swapped product would therefore show.
    double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    std::memcpy(e.api.settings.transform, scale, sizeof(scale));
    std::memcpy(e.api.settings.backplate_transform, shift, sizeof(shift));
    e.env.refresh(e.scene(), true);
    float product[16], inverse[16];
    double p[16];
    vorn_optix::multiply4x4(scale, shift, p);
    vorn_optix::toFloat4x4(p, product);
    // Inverted in double before the conversion to float; inverting the rounded float matrix could
    // give slightly different values.
    vorn_optix::invert4x4(p);
    vorn_optix::toFloat4x4(p, inverse);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(e.block().matrix[i], product[i]) << i;
        EXPECT_FLOAT_EQ(e.block().inverse[i], inverse[i]) << i;
    }
    // A singular product stays uninverted.
    double zero[16] = {};
    // The zero matrix makes the product singular, and the inverse field then repeats the product
    // itself.
    std::memcpy(e.api.settings.transform, zero, sizeof(zero));
    e.env.refresh(e.scene(), true);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.block().inverse[i], e.block().matrix[i]);
}

TEST(OptixEnvironment, BackplateMappingFollowsTheRatios) {
    Env e;
    e.textures.files["wide"] = 7;
    vornImage* image = vorn_image_create_rgba_float(200, 100);  // b = 0.5 below r = 0.75
    ASSERT_TRUE(vorn_image_db_add(e.scene(), "wide", image));
    e.api.settings.kind = 2;
    e.api.settings.second_text = "wide";
    e.env.refresh(e.scene(), true);
    // The image's ratio is 100 / 200 = 0.5 and the frame's 480 / 640 = 0.75. The width is fitted
    // exactly, and the vertical scale grows by 0.75 / 0.5 = 1.5, giving 1.5 / 480. The offsets
    // come to 0 and 1.25.
    EXPECT_FLOAT_EQ(e.block().scale[0], 1.0f / 640);
    EXPECT_FLOAT_EQ(e.block().scale[1], 1.5f / 480);
    EXPECT_FLOAT_EQ(e.block().offset[0], 0.5f - 640 * 0.5f / 640);
    EXPECT_FLOAT_EQ(e.block().offset[1], 480 * 0.5f * 1.5f / 480 + 0.5f);
    // The multiplier scales the frame (s = 2 without the switch).
    vorn_gpu_settings(e.scene())->multiplier = 2;
    // Only the mapping is recomputed, without a full refresh. With multiplier 2 the width counts
    // as 1280, while the scaled variant multiplies the 2 back in and returns to 1 / 640.
    e.env.update_mapping(e.scene());
    EXPECT_FLOAT_EQ(e.block().scale[0], 1.0f / 1280);
    EXPECT_FLOAT_EQ(e.block().scaled[0], 1.0f / 640);
}

TEST(OptixEnvironment, KeyChangeReloadsAndMissingSettingsKeepTheBlock) {
    Env e;
    e.env.refresh(e.scene(), true);
    EXPECT_EQ(e.env.loads, 0);  // key 1.0 as at the start
    // The lookup value acts as the key: a reload needs both a changed key and a refresh with
    // upload.
    e.api.settings.environment_lookup = 2.0f;
    e.env.refresh(e.scene(), false);
    EXPECT_EQ(e.env.loads, 0);  // without upload no reload
    // A third value, so the reload is due whichever key the refresh without upload left behind.
    e.api.settings.environment_lookup = 3.0f;
    e.env.refresh(e.scene(), true);
    EXPECT_EQ(e.env.loads, 1);
    EXPECT_EQ(e.env.last_key(), 3.0f);

    const vornGPU_environment before = e.block();
    e.api.available = false;
    // Changed along with the failure, so a refresh that used the new settings anyway would alter
    // the block and fail the comparison.
    e.api.settings.gamma = 9.0f;
    e.env.refresh(e.scene(), true);
    EXPECT_EQ(std::memcmp(&before, e.env.block(), sizeof(before)), 0);
}

TEST(OptixEnvironment, LoadMakesTheEnvironmentTexture) {
    Env e;
    vornImage* image = vorn_image_create_rgba_float(8, 4);
    ASSERT_TRUE(vorn_image_db_add(e.scene(), "sky", image));
    e.api.settings.image_path = "sky";
    e.api.settings.brightness = 2.5f;
    // Called directly, without refresh(). The brightness is then checked in the device copy, so
    // load() must upload the block by itself.
    e.env.load(e.scene());
    EXPECT_EQ(e.block().width, 8);
    EXPECT_EQ(e.block().height, 4);
    // One over the width, 1 / 8.
    EXPECT_FLOAT_EQ(e.block().inv_width, 0.125f);
    EXPECT_NE(e.block().texture, 0u);
    EXPECT_EQ(e.device().value144, 2.5f);
    EXPECT_EQ(e.store.environmentTextureCount(), 1u);
}

}  // namespace
