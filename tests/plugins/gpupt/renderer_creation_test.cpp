// The sampler's renderer made for real: the path tracer's single-device back end on a simulated
// device with the simulated OptiX, from set-up to a read-back frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gpu_devices.h"
#include "optix_sim_library.h"
#include "renderer_creation.h"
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
    renderer->init(scene);
    ASSERT_EQ(renderer->status(), 1u);
    EXPECT_NE(renderer->gpu_api(), nullptr);
    renderer->set_scene_changes(vorn_gpu_changes(scene));
    renderer->render(scene, 1, 0, -1);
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

}  // namespace
