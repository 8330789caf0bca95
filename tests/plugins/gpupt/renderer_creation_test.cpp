// The sampler's renderer made for real: the path tracer's single-device back end on a simulated
// device with the simulated OptiX, from set-up to a read-back frame.
#include "renderer_creation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gpu_devices.h"
#include "gpupt_test_support.h"
#include "optix_sim_library.h"
#include "single_device_renderer.h"
#include "solmere_cuda/cuda_sim.h"
#include "vorn/gpu.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

constexpr size_t kGB = size_t(1) << 30;

struct OneListedDevice {
    // Ordinal 0 is of capability 5.0 and stays out of the list: the list holds ordinal 1 only.
    OneListedDevice() {
        cuda_sim::configure({{"Maxwell", kGB, 5, 0}, {"Ampere", kGB, 8, 6}});
        vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
        vorn_set_gpu_devices(session.scene(), &list);
    }
    ~OneListedDevice() {
        vorn_set_gpu_devices(session.scene(), nullptr);
        vorn_optix_test::setLibrary(nullptr);
        for (const std::string& v : cuda_sim::violations()) ADD_FAILURE() << "device layer: " << v;
        cuda_sim::reset();
    }
    optix_test::OptixSim library;
    vorn_test::Session session;
    vorn::gpupt::GpuDevices list;
};

TEST(RendererCreation, OneListedDeviceGivesASingleDeviceBackEndOnItsOwnOrdinal) {
    OneListedDevice f;
    ASSERT_EQ(f.list.count(), 1);
    ASSERT_EQ(f.list.device_ordinal(0), 1);
    std::unique_ptr<vorn::gpupt::GpuRenderer> renderer(vorn::gpupt::createGpuRenderer(*f.session.scene()));
    auto* single = dynamic_cast<vorn::gpupt::SingleDeviceRenderer*>(renderer.get());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->context().cuda_device(), 1);
    EXPECT_EQ(renderer->status(), 0u);
}

TEST(RendererCreation, TheSingleDeviceBackEndSetsUpRendersAndReadsBack) {
    OneListedDevice f;
    vornScene* scene = f.session.scene();
    scene->options.width = 4;
    scene->options.height = 3;
    std::unique_ptr<vorn::gpupt::GpuRenderer> renderer(vorn::gpupt::createGpuRenderer(*scene));
    ASSERT_NE(renderer, nullptr);
    vornGPU_changes probe;
    renderer->init(scene);
    ASSERT_EQ(renderer->status(), 1u);
    EXPECT_NE(renderer->gpu_api(), nullptr);
    // The sampler's record of a full refresh reaches the context as a full change and is empty
    // after the pass.
    vorn::gpupt::SceneUpdate update;
    update.mark_full_refresh();
    update.material_changed(7, 0);
    renderer->set_scene_changes(&update);
    vorn::gpupt::SingleDeviceRenderer::translate(update, probe);
    EXPECT_TRUE(probe.geometry && probe.materials_all && (probe.environment & 1u));
    EXPECT_EQ(probe.material_ids.count(7), 1u);
    renderer->render(scene, 1, 0, -1);
    EXPECT_FALSE(update.changed());
    renderer->wait_frame();
    EXPECT_EQ(renderer->status(), 1u);

    int rows = 0, columns = 0;
    float* frame = renderer->read_frame_array(scene, &rows, &columns);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(rows, 3);
    ASSERT_EQ(columns, 4);
    // The simulation's deterministic colours of sample 1 (rows in the frame's own order).
    auto radiance = f.library.get<optixSimRadiance_t>("optixSimRadiance");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            float v[4];
            radiance(x, y, 4, 1, v);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(frame[(y * 4 + x) * 4 + k], v[k], 1e-6) << x << "," << y;
        }
    renderer->release_array(frame);

    // Read-back to the device: the colour frame itself is the output.
    renderer->set_output_target(1);
    EXPECT_EQ(renderer->output_target(), 1);
    renderer->read_frame(scene, nullptr);
    EXPECT_NE(renderer->output_buffer(), nullptr);

    renderer->exit(scene);
    renderer.reset();
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

// The sampler with the real renderer: set-up status 1 and the simulation's colours handed out.
TEST(RendererCreation, TheSamplerRendersThroughTheSingleDeviceBackEnd) {
    gpupt_test::FakeClock clock;
    OneListedDevice f;
    gpupt_test::RecordingRtApi api;
    vornScene* scene = f.session.scene();
    vorn_set_rt_api(scene, &api);
    vornOptions& o = scene->options;
    o.width = 4;
    o.height = 3;
    o.float_output = 1;
    o.alpha_output = 1;
    o.floats_per_pixel = 4;
    {
        vorn::gpupt::ImageSampler sampler;
        ASSERT_TRUE(sampler.init(*scene));
        ASSERT_NE(sampler.renderer(), nullptr);
        EXPECT_EQ(sampler.renderer()->status(), 1u);
        EXPECT_FALSE(sampler.failed());
        auto radiance = f.library.get<optixSimRadiance_t>("optixSimRadiance");
        bool shown = false;
        for (int pass = 1; pass <= 3 && !shown; ++pass) {
            ASSERT_TRUE(sampler.render_frame(*scene, pass, false));
            vornFrame frame;
            if (!sampler.get_frame(frame)) continue;
            EXPECT_EQ(frame.width, 4);
            EXPECT_EQ(frame.height, 3);
            const auto* pixels = static_cast<const float*>(frame.data);
            // Some pixel of the handed-out frame carries the colour of the passes so far.
            for (int k = 1; k <= pass && !shown; ++k) {
                float mean[4] = {}, v[4];
                for (int s = 1; s <= k; ++s) {
                    radiance(0, 0, 4, s, v);
                    for (int c = 0; c < 4; ++c) mean[c] += v[c] / float(k);
                }
                bool found = false;
                for (int i = 0; i < 12 && !found; ++i)
                    found = std::abs(pixels[i * 4] - mean[0]) < 1e-5f &&
                            std::abs(pixels[i * 4 + 1] - mean[1]) < 1e-5f;
                shown = found && mean[0] != 0.0f;
            }
            sampler.release_frame(frame);
        }
        EXPECT_TRUE(shown);
        sampler.shut_down(*scene);
    }
    vorn_set_rt_api(scene, nullptr);
    vorn_stop_clear(scene);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

}  // namespace

// Two listed devices: the multi-device back end, which takes the sampler's record in its own
// terms too (its device contexts read a change record, never the sampler's).
TEST(RendererCreation, TwoListedDevicesGiveTheMultiDeviceBackEndOverTheSamplersRecord) {
    cuda_sim::configure({{"Ampere A", kGB, 8, 6}, {"Ampere B", kGB, 8, 6}});
    optix_test::OptixSim library;
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    {
        vorn_test::Session session;
        vorn::gpupt::GpuDevices list;
        vornScene* scene = session.scene();
        vorn_set_gpu_devices(scene, &list);
        scene->options.width = 4;
        scene->options.height = 6;
        ASSERT_EQ(list.count(), 2);
        std::unique_ptr<vorn::gpupt::GpuRenderer> renderer(vorn::gpupt::createGpuRenderer(*scene));
        auto* multi = dynamic_cast<vorn::gpupt::MultiDeviceRenderer*>(renderer.get());
        ASSERT_NE(multi, nullptr);
        renderer->init(scene);
        ASSERT_EQ(renderer->status(), 1u);
        // Every device context reads the renderer's change record from its set-up on.
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_NE(multi->device_at(i), nullptr);
            EXPECT_EQ(multi->device_at(i)->context()->scene_changes(), &multi->changes()) << i;
        }
        vorn::gpupt::SceneUpdate update;
        update.mark_full_refresh();
        renderer->set_scene_changes(&update);
        renderer->render(scene, 1, 0, -1);
        renderer->wait_frame();
        EXPECT_FALSE(update.changed());
        EXPECT_EQ(renderer->status(), 1u);
        renderer->exit(scene);
        renderer.reset();
        vorn_set_gpu_devices(scene, nullptr);
    }
    vorn_optix_test::setLibrary(nullptr);
    for (const std::string& v : cuda_sim::violations()) ADD_FAILURE() << "device layer: " << v;
    cuda_sim::reset();
}
