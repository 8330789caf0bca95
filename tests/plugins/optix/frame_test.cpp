// The frame loop and read-back of a context on a simulated device with the simulated path tracer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn/gpu.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace vorn_optix {
float denoiseBlendFactor(int level, float blend);
}

namespace {

using optix_test::MB;
using optix_test::SimDevices;

struct Ready {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    optix_test::OptixSim library;
    vorn_test::Session session;
    vornOptix context{0, -1};
    explicit Ready(int width = 4, int height = 3, int mode = 0) {
        vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
        session.scene()->options.width = width;
        session.scene()->options.height = height;
        context.set_render_mode(mode);
        context.init(session.scene());
        context.set_scene_changes(vorn_gpu_changes(session.scene()));
    }
    ~Ready() {
        context.exit(session.scene());
        vorn_optix_test::setLibrary(nullptr);
    }
    vornScene* scene() { return session.scene(); }
    void radiance(int px, int py, int width, int sample, float out[4]) const {
        library.get<optixSimRadiance_t>("optixSimRadiance")(px, py, width, sample, out);
    }
    std::vector<float> download(vornOptix::Buffer slot, size_t floats) {
        std::vector<float> host(floats);
        cudaMemcpy(host.data(), context.buffer(slot)->data, floats * 4, cudaMemcpyDeviceToHost);
        return host;
    }
};

TEST(OptixFrame, SamplesAccumulateTheRunningMean) {
    Ready r;
    ASSERT_EQ(r.context.status(), 1u);
    for (int s = 1; s <= 3; ++s) r.context.render(r.scene(), s, 0, -1);
    r.context.wait_frame();
    const auto colour = r.download(vornOptix::kAccumulation, 4 * 12);
    const auto albedo = r.download(vornOptix::kAlbedo, 4 * 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            float mean[4] = {}, v[4];
            for (int s = 1; s <= 3; ++s) {
                r.radiance(x, y, 4, s, v);
                for (int k = 0; k < 4; ++k) mean[k] += v[k] / 3.0f;
            }
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(colour[(y * 4 + x) * 4 + k], mean[k], 1e-6) << x << "," << y;
            EXPECT_FLOAT_EQ(albedo[(y * 4 + x) * 4 + 3], 1.0f);
        }
    EXPECT_GE(r.context.frame_time(), 0.0f);
}

TEST(OptixFrame, RowsOfALaunch) {
    Ready r;
    const size_t before = r.library.count("optixLaunch");
    r.context.render(r.scene(), 1, 2, 2);  // equal rows: nothing
    EXPECT_EQ(r.library.count("optixLaunch"), before);
    r.context.render(r.scene(), 1, -4, 2);  // a negative first row renders from row 0
    EXPECT_EQ(r.context.params().first_row, 0);
    EXPECT_EQ(r.context.params().end_row, 2);
    EXPECT_EQ(r.library.count("optixLaunch"), before + 1);
    // A band launch of rows 1 and 2 writes from the start of the buffer.
    r.context.render(r.scene(), 1, 1, 3);
    r.context.wait_frame();
    const auto colour = r.download(vornOptix::kAccumulation, 4 * 12);
    float v[4];
    r.radiance(0, 1, 4, 1, v);
    EXPECT_FLOAT_EQ(colour[0], v[0]);
    r.radiance(3, 2, 4, 1, v);
    EXPECT_FLOAT_EQ(colour[(1 * 4 + 3) * 4 + 1], v[1]);
}

TEST(OptixFrame, RegionInModeZeroLeavesOutsidePixels) {
    Ready r;
    r.context.render(r.scene(), 1, 0, -1);
    vornGPU_scene& p = r.context.params();
    p.region_x[0] = 1;
    p.region_x[1] = 2;
    p.region_y[0] = 0;
    p.region_y[1] = 1;
    p.region_enabled = 1;
    cudaMemset(r.context.buffer(vornOptix::kAccumulation)->data, 0, 4 * 12 * 4);
    // No change record flag: the region stays as set here.
    r.context.render(r.scene(), 1, 0, -1);
    r.context.wait_frame();
    const auto colour = r.download(vornOptix::kAccumulation, 4 * 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y <= 1;
            EXPECT_EQ(colour[(y * 4 + x) * 4 + 3], inside ? 1.0f : 0.0f) << x << "," << y;
        }
}

TEST(OptixFrame, BitSamplerForEveryEighthSample) {
    Ready r;
    std::vector<int> changed;
    uint8_t last[64] = {};
    for (int s = 1; s <= 10; ++s) {
        r.context.render(r.scene(), s, 0, -1);
        if (std::memcmp(last, r.context.params().bit_sampler, 64) != 0) changed.push_back(s);
        std::memcpy(last, r.context.params().bit_sampler, 64);
    }
    EXPECT_EQ(changed, (std::vector<int>{1, 9}));
    EXPECT_FLOAT_EQ(r.context.params().inv_sample, 0.1f);
}

TEST(OptixFrame, Resize) {
    for (int mode : {0, 1}) {
        Ready r(4, 3, mode);
        const int32_t region[4] = {0, 0, 640, 480};
        std::memcpy(r.scene()->options.region, region, sizeof(region));
        vorn_test::MessageCapture capture;
        r.context.resize(r.scene(), 640, 480);
        EXPECT_EQ(capture.count("Ok. Resize 640 x 480\n"), 1);
        const size_t pixels = 640 * 480;
        ASSERT_EQ(r.context.buffer(vornOptix::kAccumulation)->size, pixels * 16);
        const auto acc = r.download(vornOptix::kAccumulation, pixels * 4);
        EXPECT_EQ(std::count(acc.begin(), acc.end(), 0.0f), static_cast<long>(pixels * 4));
        EXPECT_EQ(r.context.buffer(vornOptix::kNormal)->size, mode == 0 ? pixels * 12 : 0u);
        EXPECT_EQ(r.context.buffer(vornOptix::kAlbedo)->size, mode == 0 ? pixels * 16 : 0u);
        EXPECT_EQ(r.context.buffer(vornOptix::kDenoised)->size, mode == 0 ? pixels * 16 : 0u);
        EXPECT_EQ(r.context.host_albedo() != nullptr, mode == 0);
        // The same size again: no new buffers, only the region and the host guides.
        void* before = r.context.buffer(vornOptix::kAccumulation)->data;
        r.context.resize(r.scene(), 640, 480);
        EXPECT_EQ(capture.count("Ok. Resize 640 x 480\n"), 1);
        EXPECT_EQ(r.context.buffer(vornOptix::kAccumulation)->data, before);
    }
}

TEST(OptixFrame, SceneUpdates) {
    Ready r;
    vornGPU_changes* changes = vorn_gpu_changes(r.scene());
    changes->geometry = 1;
    changes->changed = 1;
    changes->add_texture("unknown");
    EXPECT_TRUE(r.context.update_scene(r.scene()));
    EXPECT_EQ(changes->changed, 0);
    EXPECT_TRUE(changes->texture_names.empty());
    changes->transforms = 1;
    changes->changed = 1;
    EXPECT_FALSE(r.context.update_scene(r.scene()));
    // A group member leaves the record to the wrapper.
    r.context.set_group_roles(true, true);
    changes->region = 1;
    changes->changed = 1;
    r.context.update_scene(r.scene());
    EXPECT_EQ(changes->region, 1);
    r.context.set_group_roles(false, true);
}

TEST(OptixFrame, SwitchByteReloadsTheEnvironment) {
    Ready r;
    vornGPU_changes* changes = vorn_gpu_changes(r.scene());
    const int32_t before = r.context.environment()->block_key().index;
    changes->changed = 1;  // no environment flag
    r.context.update_scene(r.scene());
    EXPECT_EQ(r.context.environment()->block_key().index, before);
    vorn_gpu_settings(r.scene())->scene_switch = 1;
    changes->changed = 1;
    r.context.update_scene(r.scene());
    EXPECT_GT(r.context.environment()->block_key().index, before);  // a new block
    EXPECT_EQ(r.context.params().scene_switch, 1);
    vorn_gpu_settings(r.scene())->scene_switch = 0;
}

TEST(OptixFrame, FailedPassesPause) {
    Ready r(4, 3, 1);
    vorn_gpu_settings(r.scene())->output_channels = 7;
    vorn_test::MessageCapture capture;
    r.context.compile_pass_programs(r.scene());
    // Not the primary context: no info pre-pass, the multi-pass update is the first launch.
    r.context.set_group_roles(false, false);
    const size_t before = r.library.count("optixLaunch");
    r.library.fail("optixLaunch", 1, OPTIX_ERROR_LAUNCH_FAILURE);
    r.context.render(r.scene(), 1, 0, -1);
    EXPECT_EQ(capture.count("GPU render passes failed\n"), 1);
    EXPECT_EQ(r.library.count("optixLaunch"), before + 1);  // the failed word stops the main launch
    r.library.reset();
    r.context.set_group_roles(false, true);
    vorn_gpu_settings(r.scene())->output_channels = 4;
}

TEST(OptixFrame, FrameTimeWithoutEvents) {
    vornOptix context(0, -1);
    EXPECT_EQ(context.frame_time(), -1.0f);
}

// ---- read-back ----

std::vector<float> frameImage(int width, int height, int channels) {
    std::vector<float> image(4 + size_t(width) * height * channels, -7.0f);
    auto* header = reinterpret_cast<vornGPU_image_header*>(image.data());
    *header = {0, 0, width, height};
    return image;
}

TEST(OptixReadback, ImageRowsAreTurned) {
    for (int channels : {4, 3}) {
        Ready r;
        vornGPU_settings* gpu = vorn_gpu_settings(r.scene());
        gpu->output_channels = channels;
        gpu->output_flags = channels == 4 ? 2 : 0;
        r.context.render(r.scene(), 1, 0, -1);
        auto image = frameImage(4, 3, channels);
        r.context.read_frame_image(r.scene(), image.data());
        float v[4];
        r.radiance(2, 2, 4, 1, v);  // the GPU frame's last row is the image's first
        for (int k = 0; k < channels; ++k) EXPECT_FLOAT_EQ(image[4 + 2 * channels + k], v[k]);
        // A smaller image takes what fits.
        auto small = frameImage(2, 1, channels);
        vorn_test::MessageCapture capture;
        r.context.read_frame_image(r.scene(), small.data());
        r.radiance(1, 2, 4, 1, v);
        EXPECT_FLOAT_EQ(small[4 + channels], v[0]);
        EXPECT_EQ(capture.count_containing("read into an image of 2 x 1"), 1);
        gpu->output_channels = 4;
        gpu->output_flags = 2;
    }
}

TEST(OptixReadback, RegionWithoutRenderOptionsCopiesNothing) {
    Ready r;
    r.context.render(r.scene(), 1, 0, -1);
    auto out = frameImage(4, 3, 4);
    const auto before = out;
    r.context.read_frame_region(r.scene(), out.data());
    EXPECT_EQ(out, before);
}

TEST(OptixReadback, BandsAndDeviceOutput) {
    {
        vornOptix idle(0, -1);
        std::vector<float> colour(16, -1.0f);
        idle.read_band(nullptr, colour.data(), nullptr, nullptr, 0, 1);
        EXPECT_EQ(colour, std::vector<float>(16, -1.0f));
    }
    Ready r;
    r.context.render(r.scene(), 1, 1, 3);
    std::vector<float> colour(4 * 12, 0.0f), albedo(4 * 12, 0.0f), normal(3 * 12, 0.0f);
    r.context.read_band(r.scene(), colour.data(), albedo.data(), normal.data(), 1, 3);
    r.context.wait_readback();
    float v[4];
    r.radiance(0, 1, 4, 1, v);
    EXPECT_FLOAT_EQ(colour[4 * 4], v[0]);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(normal[3 * 4 + 2], 1.0f);
    r.context.set_output_target(1);
    r.context.read_frame(r.scene(), nullptr);
    EXPECT_EQ(r.context.output_buffer(), r.context.buffer(vornOptix::kAccumulation)->data);
}

TEST(OptixReadback, DenoisedFrame) {
    EXPECT_FLOAT_EQ(vorn_optix::denoiseBlendFactor(3, 0.4f), 0.68f);
    EXPECT_FLOAT_EQ(vorn_optix::denoiseBlendFactor(6, 0.4f), 0.6f);
    Ready r;
    vornGPU_settings* gpu = vorn_gpu_settings(r.scene());
    gpu->denoise = 1;
    gpu->denoise_level = 3;
    gpu->denoise_blend = 0.4f;
    r.context.render(r.scene(), 1, 0, -1);
    std::vector<float> host(4 * 12);
    r.context.read_frame(r.scene(), host.data());
    EXPECT_TRUE(r.context.has_denoiser());
    // blend x input + (1 - blend) x the 3 x 3 box, at pixel (0, 0) of the 4 x 3 frame.
    float box = 0, v[4];
    for (int y = 0; y <= 1; ++y)
        for (int x = 0; x <= 1; ++x) {
            r.radiance(x, y, 4, 1, v);
            box += v[0] / 4.0f;
        }
    r.radiance(0, 0, 4, 1, v);
    EXPECT_NEAR(host[0], 0.68f * v[0] + 0.32f * box, 1e-6);

    // A denoiser that cannot be made falls back to the accumulated frame.
    r.context.destroy_denoiser();
    vorn_test::MessageCapture capture;
    r.library.fail("optixDenoiserCreate", 1, OPTIX_ERROR_INVALID_VALUE);
    r.context.read_frame(r.scene(), host.data());
    EXPECT_EQ(capture.count("Cannot initialize GPU denoiser\n"), 1);
    EXPECT_FALSE(r.context.has_denoiser());
    *r.context.status_word() = 1;
    gpu->denoise = 0;
}

}  // namespace
