// What the set-up takes from the scene into the launch block (GPU settings, camera state and
// basis, the camera's material, regions of the region modes, the painter data), the companions
// of an empty scene, and a back end dropped without exit.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "test_rt_api.h"
#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/material.h"
#include "vorn/painter.h"
#include "vorn/progress.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;
using optix_test::SimDevices;

struct SimOptix {
    SimOptix() { vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str()); }
    ~SimOptix() { vorn_optix_test::setLibrary(nullptr); }
};

template <class T>
T fromDevice(uint64_t address) {
    T value{};
    EXPECT_EQ(cudaMemcpy(&value, reinterpret_cast<void*>(address), sizeof(T), cudaMemcpyDeviceToHost),
              cudaSuccess);
    return value;
}

void addCamera(vornScene* scene) {
    vornCamera cam;
    cam.name = "view";
    cam.direction = {0, 0, -1};
    cam.up = {0, 1, 0};
    ASSERT_NE(vorn_camera_add(scene, &cam, true), nullptr);
}

// Material 12 has its record at 0xabc00.
class OneMaterial : public vornGPU_materials {
public:
    uint64_t recordOf(uint32_t id) const override { return id == 12 ? 0xabc00 : 0; }
};

TEST(OptixSceneBlock, GpuSettingsCameraStateAndBasisReachTheBlock) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    vorn_test::Session session;
    vornScene* scene = session.scene();
    addCamera(scene);
    vornGPU_settings& settings = *vorn_gpu_settings(scene);
    settings.value0 = 7;
    settings.value1 = 9;
    settings.byte_a = 3;
    settings.byte_b = 250;
    settings.scale = 2.5f;
    settings.scene_switch = 1;
    vornCamera_state& state = *vorn_camera_state(scene);
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 3; ++k) state.vectors[i][k] = static_cast<float>(10 * i + k);
    vornMaterial material;
    material.id = 12;
    OneMaterial table;

    struct Case {
        uint8_t flag;
        vornMaterial* material;
        uint64_t record;
        int32_t program;
    } cases[] = {{1, &material, 0xabc00, -1},
                 {0, &material, 0, -1},
                 {1, nullptr, 0, -1}};  // not in the table: program -1 (a loaded one: the plug-in test)
    for (const Case& c : cases) {
        state.material_flag = c.flag;
        state.material = c.material;
        vornOptix context(0, -1);
        context.set_materials(&table);
        context.init(scene);
        ASSERT_EQ(context.status(), 1u);
        const vornGPU_scene& p = context.params();
        EXPECT_EQ(p.camera_record, c.record);
        EXPECT_EQ(p.camera_program, c.program);

        const auto record = fromDevice<vornGPU_render_settings>(p.settings);
        EXPECT_EQ(record.value0, 7u);
        EXPECT_EQ(record.value1, 9u);
        EXPECT_EQ(record.byte_a, 3u);
        EXPECT_EQ(record.byte_b, 250u);
        EXPECT_EQ(record.scale, 2.5f);
        EXPECT_EQ(p.scene_switch, 1u);

        const int order[10] = {5, 6, 7, 2, 3, 4, 8, 9, 0, 1};
        for (int i = 0; i < 10; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(p.camera_vectors[i][k], state.vectors[order[i]][k]);

        // Looking down -z with y up: right +x, up +y, forward -z.
        const float basis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.camera_basis[i][k], basis[i][k], 1e-6f);
        context.exit(scene);
    }
}

// Render options with a region (first column 5, first row 10, end column 50, end row 20).
class RegionOptionsApi : public vorn_test::NullRtApi {
public:
    bool render_options_get(vornRT_render_options& options) override {
        options.region_sx = 5;
        options.region_sy = 10;
        options.region_ex = 50;
        options.region_ey = 20;
        return true;
    }
};

TEST(OptixSceneBlock, RegionsOfTheRegionModes) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    vorn_test::Session session;
    vornScene* scene = session.scene();
    const int32_t options[4] = {5, 10, 50, 20};  // start x, start y, end x, end y
    std::memcpy(scene->options.region, options, sizeof(options));
    RegionOptionsApi api;

    struct Case {
        int mode;
        bool api;
        int32_t y0, y1, x0;
        uint8_t enabled;
    } cases[] = {
        {1, false, 80, 90, 5, 0},   // height - row
        {2, true, 79, 89, 5, 1},    // height - row - 1, enabled
        {2, false, -1, -1, -1, 0},  // no render options: no region
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        vorn_set_rt_api(scene, c.api ? &api : nullptr);
        vornOptix context(0, -1);
        context.set_render_mode(c.mode);
        context.params().height = 100;
        context.init(scene);
        ASSERT_EQ(context.status(), 1u);
        const vornGPU_scene& p = context.params();
        EXPECT_EQ(p.region_x[0], c.x0);
        EXPECT_EQ(p.region_x[1], c.x0 < 0 ? -1 : 50);
        EXPECT_EQ(p.region_y[0], c.y0);
        EXPECT_EQ(p.region_y[1], c.y1);
        EXPECT_EQ(p.region_enabled, c.enabled);
        const int32_t* frame = context.frame();
        EXPECT_EQ(frame[2], c.x0);
        EXPECT_EQ(frame[3], c.y0);
        EXPECT_EQ(frame[4], c.x0 < 0 ? -1 : 50);
        EXPECT_EQ(frame[5], c.y1);
        context.exit(scene);
    }
    vorn_set_rt_api(scene, nullptr);
}

TEST(OptixSceneBlock, PainterDataIsUploadedWhenItsVersionChanges) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    vorn_test::Session session;
    vornScene* scene = session.scene();
    vornPainter_factory* factory = vorn_painter_factory(scene);
    vornOptix context(0, -1);

    // None: nothing on the device.
    context.init(scene);
    ASSERT_EQ(context.status(), 1u);
    EXPECT_EQ(context.params().painter, 0u);
    EXPECT_EQ(context.buffer(vornOptix::kPainterRecord)->data, nullptr);
    EXPECT_EQ(context.params().texture_table, 0u);

    std::vector<unsigned char> nodes(2 * VORN_PAINTER_NODE_BYTES);
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = static_cast<unsigned char>(i % 251);
    const uint32_t indices[3] = {9, 8, 7};
    factory->set_data(3, nodes.data(), 2, indices, 3);
    context.upload_painter(scene);
    EXPECT_EQ(context.painter_version(), 3);
    const vornGPU_scene& p = context.params();
    ASSERT_NE(p.painter, 0u);
    cudaStreamSynchronize(context.stream());
    const auto record = fromDevice<std::array<uint64_t, 2>>(p.painter);
    EXPECT_EQ(record[0], reinterpret_cast<uint64_t>(context.buffer(vornOptix::kPainterNodes)->data));
    EXPECT_EQ(record[1], reinterpret_cast<uint64_t>(context.buffer(vornOptix::kPainterIndices)->data));
    EXPECT_EQ(context.buffer(vornOptix::kPainterNodes)->size, 2 * VORN_PAINTER_NODE_BYTES);
    EXPECT_EQ(context.buffer(vornOptix::kPainterIndices)->size, 12u);
    std::vector<unsigned char> onDevice(nodes.size());
    ASSERT_EQ(cudaMemcpy(onDevice.data(), reinterpret_cast<void*>(record[0]), onDevice.size(),
                         cudaMemcpyDeviceToHost),
              cudaSuccess);
    EXPECT_EQ(onDevice, nodes);
    EXPECT_EQ(fromDevice<uint32_t>(record[1] + 8), 7u);

    // The same version again copies nothing; a new one replaces the data.
    cuda_sim::resetCallCounts();
    context.upload_painter(scene);
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpyAsync"), 0u);
    factory->set_data(4, nodes.data(), 1, indices, 1);
    context.upload_painter(scene);
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpyAsync"), 3u);
    EXPECT_EQ(context.painter_version(), 4);
    EXPECT_EQ(context.buffer(vornOptix::kPainterNodes)->size, VORN_PAINTER_NODE_BYTES);
    EXPECT_EQ(context.params().texture_table, 0u);

    context.exit(scene);
    EXPECT_EQ(context.painter_version(), -1);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(OptixSceneBlock, CompanionsOfAnEmptyScene) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    vorn_test::Session session;
    vornScene* scene = session.scene();
    vorn_test::MessageCapture capture;
    vornOptix context(0, -1);
    vornGPU_scene& p = context.params();
    p.photon_map[2] = p.photon_map[3] = p.photon_map[7] = 99;
    p.photon_map[0] = 5;  // not one of the three the set-up clears
    p.light_count = 4;
    p.output_layers = 8;
    p.top_handle = 6;
    context.set_scene_changes(vorn_gpu_changes(scene));
    context.init(scene);
    EXPECT_EQ(context.scene_changes(), nullptr);  // a set-up starts from no change record
    ASSERT_EQ(context.status(), 1u);
    ASSERT_NE(context.instances(), nullptr);
    ASSERT_NE(context.environment(), nullptr);
    ASSERT_NE(context.textures(), nullptr);
    ASSERT_NE(context.lights(), nullptr);  // a stand-alone context makes its own
    EXPECT_EQ(context.lights()->light_count(), 0u);
    EXPECT_EQ(p.light_count, 0u);
    EXPECT_EQ(p.lights, 0u);
    EXPECT_EQ(p.photon_map[2] + p.photon_map[3] + p.photon_map[7], 0u);
    EXPECT_EQ(p.photon_map[0], 5u);
    EXPECT_EQ(p.flags & 1, 0);
    EXPECT_FALSE(context.photons().initialised());
    EXPECT_FALSE(context.photons().wanted(scene));
    EXPECT_EQ(p.output_layers, 0u);
    EXPECT_EQ(context.output_layers().layer_count(), 0u);
    EXPECT_EQ(p.top_handle, 0u);
    EXPECT_EQ(p.object_count, 0u);
    EXPECT_EQ(p.texture_table, 0u);
    // The environment block exists (zeroed: no image, no backplate settings read).
    EXPECT_NE(context.environment()->block_address(), 0u);
    EXPECT_EQ(context.environment()->block()->texture, 0u);
    EXPECT_EQ(context.textures()->find("any"), nullptr);
    EXPECT_EQ(context.buffer(vornOptix::kLightSamplingSmall)->size, 72u);
    EXPECT_EQ(context.buffer(vornOptix::kLightSamplingLarge)->size, 2304u);
    EXPECT_EQ(capture.count("texture memory used 0 MB\n"), 1);

    p.output_layers = 8;
    context.release_pass_buffers();
    EXPECT_EQ(p.output_layers, 0u);

    context.exit(scene);
    EXPECT_EQ(context.instances(), nullptr);
    EXPECT_EQ(context.environment(), nullptr);
    EXPECT_EQ(context.textures(), nullptr);
    EXPECT_EQ(context.lights(), nullptr);
}

// Every creation the set-up made has its one destruction, whether exit ran or not.
TEST(OptixSceneBlock, BackEndDroppedWithoutExitLeavesNothingBehind) {
    for (bool withExit : {false, true}) {
        SCOPED_TRACE(withExit ? "exit, then dropped" : "dropped without exit");
        SimDevices devices({{"Sim A", 1000 * MB}});
        SimOptix sim;
        optix_test::OptixSim library;
        library.reset();
        vorn_test::Session session;
        vornScene* scene = session.scene();
        vorn_painter_factory(scene)->set_data(1, nullptr, 0, nullptr, 0);
        {
            auto* context = new vornOptix(0, -1);
            context->init(scene);
            ASSERT_EQ(context->status(), 1u);
            EXPECT_EQ(vorn_get_gpu_api(scene), &context->gpu_api());
            EXPECT_GT(cuda_sim::liveAllocations(), 0u);
            if (withExit) context->exit(scene);
            delete context;
        }
        EXPECT_EQ(vorn_get_gpu_api(scene), nullptr);
        EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
        EXPECT_EQ(cuda_sim::callCount("cudaStreamDestroy"), cuda_sim::callCount("cudaStreamCreate"));
        EXPECT_EQ(cuda_sim::callCount("cudaStreamCreate"), 1u);
        // The context's four events and the instance manager's.
        EXPECT_EQ(cuda_sim::callCount("cudaEventDestroy"), 5u);
        EXPECT_EQ(cuda_sim::callCount("cudaEventCreateWithFlags"), 5u);
        EXPECT_EQ(library.count("optixModuleDestroy"), library.count("optixModuleCreateFromPTX"));
        EXPECT_EQ(library.count("optixModuleCreateFromPTX"), 9u);
        EXPECT_EQ(library.count("optixProgramGroupDestroy"), library.count("optixProgramGroupCreate"));
        EXPECT_GT(library.count("optixProgramGroupCreate"), 0u);
        EXPECT_EQ(library.count("optixPipelineDestroy"), library.count("optixPipelineCreate"));
        EXPECT_EQ(library.count("optixDeviceContextDestroy"), 1u);
    }
}

class CountingProgress : public vornProgress_class {
public:
    void begin() override { ++begun; }
    void end() override { ++ended; }
    int begun = 0, ended = 0;
};

// A failure once the scene set-up has begun ends the core's progress and the set-up, and leaves
// the word failed (no "ready", no set-up time).
TEST(OptixSceneBlock, FailureDuringTheSceneSetUpEndsTheProgress) {
    struct Case {
        const char* what;
        bool optix;
        int nth;
        vornGPU_status word;
    } cases[] = {
        {"optixProgramGroupCreate", true, 1, 5},
        {"optixPipelineCreate", true, 1, 5},
        // The launch block, settings record, output-layer table and constant tables come first.
        {"cudaMalloc", false, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimDevices devices({{"Sim A", 1000 * MB}});
        SimOptix sim;
        optix_test::OptixSim library;
        library.reset();
        vorn_test::Session session;
        vornScene* scene = session.scene();
        CountingProgress progress;
        vorn_progress_class_set(scene, &progress);
        vorn_test::MessageCapture capture;
        if (c.optix)
            library.fail(c.what, c.nth, OPTIX_ERROR_INVALID_VALUE);
        else
            cuda_sim::failCall(c.what, c.nth, cudaErrorMemoryAllocation);
        vornOptix context(0, -1);
        context.init(scene);
        EXPECT_EQ(context.status(), c.word);
        EXPECT_EQ(progress.begun, 1);
        EXPECT_EQ(progress.ended, 1);
        EXPECT_EQ(capture.count_containing("Setup time"), 0);
        EXPECT_EQ(capture.count("Failed initializing OptiX driver\n"), 0);
        cuda_sim::resetCallCounts();
        context.exit(scene);
        EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 1u);
        vorn_progress_class_set(scene, nullptr);
    }
}

}  // namespace
