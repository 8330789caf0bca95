// The plug-in's test build through a real RT API session on simulated devices: a session pointed
// at a folder holding it and the renderer plug-in's test build loads both by name, switches to
// GPU rendering, hands out interactive frames and renders an image through its outputs; the
// OptiX simulation's launch writes deterministic colours, on one device or on two together.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "optix_sim_library.h"
#include "rt_sessions.h"
#include "solmere_cuda/cuda_sim.h"
#include "vorn/installer.h"
#include "vorn/output_driver.h"

namespace {

constexpr size_t MB = size_t(1) << 20;
constexpr int kFrameWidth = 8, kFrameHeight = 6;
constexpr int kImageWidth = 64, kImageHeight = 48, kImagePasses = 3;

std::string testFolder() {
    return std::string(SOLMERE_BIN_DIR) + "/../test_bin/gpupt_sim";
}

// The simulation's mean over passes 1 to n at launch pixel (x, y), accumulated as its launch
// does (the first pass as it is, then a running mean).
void expectedColour(const optix_test::OptixSim& library, int x, int y, int width, int passes, float out[4]) {
    auto radiance = library.get<optixSimRadiance_t>("optixSimRadiance");
    for (int pass = 1; pass <= passes; ++pass) {
        float v[4];
        radiance(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(pass), v);
        for (int c = 0; c < 4; ++c)
            out[c] = pass == 1 ? v[c] : out[c] + (1.0f / float(pass)) * (v[c] - out[c]);
    }
}

// The blocks the image's output receives, as one image of the output's pixel stride.
struct Capture {
    std::mutex mutex;
    std::vector<float> pixels;
    int stride = 0;
    int blocks = 0;
    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        pixels.clear();
        stride = 0;
        blocks = 0;
    }
};
Capture g_capture;

class CaptureDriver final : public vornOutput_driver {
public:
    bool init(vornScene* scene, int, int, float, const char*, int, int) override {
        std::lock_guard<std::mutex> lock(g_capture.mutex);
        g_capture.stride = scene->options.floats_per_pixel;
        g_capture.pixels.assign(size_t(kImageWidth) * kImageHeight * g_capture.stride, -1.0f);
        return true;
    }
    void output_block(const vornImage_block* b) override {
        std::lock_guard<std::mutex> lock(g_capture.mutex);
        ++g_capture.blocks;
        const size_t stride = size_t(g_capture.stride);
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x) {
                const int px = b->x + x, py = b->y + y;
                if (px < 0 || py < 0 || px >= kImageWidth || py >= kImageHeight) continue;
                const float* p = b->pixels() + (size_t(y) * b->width + x) * stride;
                std::copy(p, p + stride, g_capture.pixels.begin() + (size_t(py) * kImageWidth + px) * stride);
            }
    }
};

const vorn_test::DriverInstaller<CaptureDriver> g_capture_installer;

// Simulated devices for one test; no copy may have broken the device layer's rules.
struct Devices {
    explicit Devices(int count) {
        std::vector<cuda_sim::Device> list;
        for (int i = 0; i < count; ++i) list.push_back({"Sim " + std::to_string(i), 1000 * MB});
        cuda_sim::configure(list);
    }
    ~Devices() {
        for (const std::string& v : cuda_sim::violations()) ADD_FAILURE() << "device layer: " << v;
        cuda_sim::reset();
    }
};

// A session on the test folder rendering the lit plane of the real-time tests at 8 x 6 pixels,
// with float frames; the path tracer's back end on the OptiX simulation and a driver that passes
// the check.
struct SimSession {
    optix_test::OptixSim library;
    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    bool ready = false;
    void (*set_library)(const char*) = nullptr;
    void (*script_driver)(const char*) = nullptr;

    SimSession() {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        vorn_register_output(scene(), "capture", &g_capture_installer);
        vornScene_api& api = *render->scene_api();
        rt_test::grey_plane(api);
        rt_test::sky_and_camera_above(api);
        rt_test::image_size(api, kFrameWidth, kFrameHeight, 8);
        api.image_end();
        api.end_scene();
        o.s().options()->render_engine = 0;
        vorn_set_program_folder(testFolder().c_str());
        ready = o.session->setup() == 0;
        vorn_set_program_folder(nullptr);
        if (void* h = dlopen((testFolder() + "/vorngpupt.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            set_library = reinterpret_cast<void (*)(const char*)>(dlsym(h, "vorn_optix_test_set_library"));
            script_driver =
                reinterpret_cast<void (*)(const char*)>(dlsym(h, "vorn_gpupt_test_script_driver"));
            dlclose(h);
        }
        ready = ready && set_library && script_driver;
        if (!ready) return;
        set_library(optix_test::simLibraryPath().c_str());
        script_driver("535.104.05");
        scene()->options.float_output = 1;
        scene()->options.alpha_output = 1;
    }
    ~SimSession() {
        o.session->exit();
        if (set_library) set_library(nullptr);
        if (script_driver) script_driver(nullptr);
    }
    vornScene* scene() { return o.s().render_object()->scene(); }
    rt_thread_state& state() { return *o.s().state(); }
    int statusEvents() {
        int n = 0;
        while (vornRT_feedback_event* e = o.session->feedback_event_pop()) {
            n += e->code == VORN_RT_EVENT_GPU_STATUS;
            delete e;
        }
        return n;
    }
};

class GpuptSessionEndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(GpuptSessionEndToEnd, RendersFramesAndAnImageWithTheSimulationsColours) {
    const int deviceCount = GetParam();
    Devices devices(deviceCount);
    {
        SimSession s;
        ASSERT_TRUE(s.ready);
        vornScene* scene = s.scene();
        vornImage_sampler* gpupt = vorn_find_image_sampler(scene, "gpupt");
        ASSERT_NE(gpupt, nullptr);
        vornRT_settings status;
        ASSERT_TRUE(s.o.session->settings_get(&status, VORN_RT_SETTINGS_GPU_STATUS));
        EXPECT_EQ(status.value.i, 0);  // the driver and the devices pass the check

        // GPU rendering: the sampler initialises with its renderer's status 1.
        s.state().set_render_mode(scene, false, 3, -1, false);
        EXPECT_EQ(s.state().render_mode, 3);
        EXPECT_EQ(s.messages.count("Could not initialize GPU renderer. Using regular product mode\n"), 0);
        EXPECT_EQ(s.statusEvents(), 0);
        EXPECT_EQ(vorn_get_image_sampler(scene), gpupt);
        EXPECT_NE(s.o.session->scene_update_class_get(), nullptr);
        for (int d = 0; d < deviceCount; ++d) EXPECT_GT(cuda_sim::liveBytes(d), 0u) << "device " << d;

        // Two interactive steps as the render thread takes them: the second shows passes 1 and 2.
        // The handed-out frame is the GPU frame as it is (launch row y is frame row y); images
        // written to outputs are turned upside down.
        vornFrame frame;
        EXPECT_FALSE(s.o.session->get_frame(frame));
        gpupt->render_frame(*scene, 1, false);
        gpupt->render_frame(*scene, 2, false);
        ASSERT_TRUE(s.o.session->get_frame(frame));
        EXPECT_EQ(frame.sampler, gpupt);
        ASSERT_EQ(frame.width, kFrameWidth);
        ASSERT_EQ(frame.height, kFrameHeight);
        ASSERT_NE(frame.pixels, nullptr);
        ASSERT_EQ(frame.floats_per_pixel, 4);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                float want[4];
                expectedColour(s.library, x, y, kFrameWidth, 2, want);
                const float* got = frame.pixels + (size_t(y) * kFrameWidth + x) * 4;
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[c], want[c], 1e-6f) << x << "," << y << " " << c;
            }
        s.o.session->release_frame(frame);

        // An image of 64 x 48 pixels and three passes through the session's image rendering.
        g_capture.reset();
        vornRT_render_options r;
        r.output_driver = "capture";
        r.render_folder = ::testing::TempDir();
        r.render_filename = "gpu.exr";
        r.render_width = kImageWidth;
        r.render_height = kImageHeight;
        r.use_realtime_renderer = 1;
        r.max_frames = kImagePasses;
        ASSERT_TRUE(s.o.session->render_image(r));
        EXPECT_EQ(s.statusEvents(), 0);
        {
            std::lock_guard<std::mutex> lock(g_capture.mutex);
            EXPECT_EQ(g_capture.blocks, 1);
            ASSERT_GE(g_capture.stride, 4);
            for (int y = 0; y < kImageHeight; ++y)
                for (int x = 0; x < kImageWidth; ++x) {
                    float want[4];
                    expectedColour(s.library, x, kImageHeight - 1 - y, kImageWidth, kImagePasses, want);
                    const float* got = &g_capture.pixels[(size_t(y) * kImageWidth + x) * g_capture.stride];
                    for (int c = 0; c < 4; ++c)
                        ASSERT_NEAR(got[c], want[c], 1e-6f) << x << "," << y << " " << c;
                    for (int c = 4; c < g_capture.stride; ++c)
                        ASSERT_EQ(got[c], 0.0f) << x << "," << y << " " << c;
                }
        }
        EXPECT_EQ(s.state().render_mode, 3);
        EXPECT_EQ(scene->options.width, kFrameWidth);
    }
    // The session's end releases the renderer and its device memory.
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, GpuptSessionEndToEnd, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneDevice") : std::string("TwoDevices");
                         });

}  // namespace
