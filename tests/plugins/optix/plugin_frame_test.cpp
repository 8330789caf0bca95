// The plug-in through the real core: samples of a small scene read into a core frame image, the
// denoised frame, the denoiser "optix" made by name, and the delivered configuration.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "solmere_test_paths.h"
#include "vorn/gpu.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;

struct Loaded {
    vorn_test::Session session{{"vornbsdf.so", "vornlens.so"}};
    bool loaded = false;
    void (*set_library)(const char*) = nullptr;
    explicit Loaded(bool testing) {
        const std::string folder = testing ? std::string(SOLMERE_BIN_DIR) + "/../test_bin/optix_plugin"
                                           : std::string(SOLMERE_BIN_DIR);
        vorn_set_program_folder(folder.c_str());
        loaded = session.render->load_plugin("vornoptix.so");
        vorn_set_program_folder(nullptr);
        if (void* h = dlopen((folder + "/vornoptix.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            set_library = reinterpret_cast<void (*)(const char*)>(dlsym(h, "vorn_optix_test_set_library"));
            dlclose(h);
        }
        vornScene_api& api = session.api();
        vorn_test::grey_plane(api);
        vorn_test::sky_and_camera_above(api);
        session.scene()->options.width = 4;
        session.scene()->options.height = 3;
    }
    ~Loaded() {
        if (set_library) set_library(nullptr);
    }
};

std::vector<float> image(int w, int h) {
    std::vector<float> out(4 + size_t(w) * h * 4, 0.0f);
    *reinterpret_cast<vornGPU_image_header*>(out.data()) = {0, 0, w, h};
    return out;
}

TEST(OptixPluginFrame, SamplesIntoACoreImage) {
    optix_test::SimDevices devices({{"Sim A", 1000 * MB}});
    optix_test::OptixSim library;
    Loaded s(true);
    ASSERT_TRUE(s.loaded);
    ASSERT_NE(s.set_library, nullptr);
    s.set_library(optix_test::simLibraryPath().c_str());
    vornScene* scene = s.session.scene();
    EXPECT_NE(vorn_get_gpu_interop(scene), nullptr);
    vornGPU_render_factory* factory = vorn_get_gpu_render_factory(scene);
    vornGPU_render* backend = factory->create(scene, "optix");
    ASSERT_NE(backend, nullptr);
    backend->init(scene);
    ASSERT_EQ(backend->status(), 1u);
    for (int sample = 1; sample <= 3; ++sample) backend->render(scene, sample, 0, -1);
    auto out = image(4, 3);
    backend->read_frame_image(scene, out.data());
    auto radiance = library.get<optixSimRadiance_t>("optixSimRadiance");
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            float mean = 0, v[4];
            for (int sample = 1; sample <= 3; ++sample) {
                radiance(j, 2 - i, 4, sample, v);
                mean += v[1] / 3.0f;
            }
            EXPECT_NEAR(out[4 + (i * 4 + j) * 4 + 1], mean, 1e-6) << i << "," << j;
        }

    // With the denoise switch: the simulated denoiser's blend (level 6: 1 - blend).
    vornGPU_settings* gpu = vorn_gpu_settings(scene);
    gpu->denoise = 1;
    gpu->denoise_level = 6;
    gpu->denoise_blend = 1.0f;  // factor 0: the box filter alone
    auto denoised = image(4, 3);
    backend->read_frame_image(scene, denoised.data());
    std::vector<float> frame(4 * 12);
    gpu->denoise = 0;
    backend->read_frame(scene, frame.data());
    // Image pixel (0, 0) is frame pixel (0, 2): the box over frame rows 1-2, columns 0-1.
    const float box =
        (frame[(1 * 4 + 0) * 4] + frame[(1 * 4 + 1) * 4] + frame[(2 * 4 + 0) * 4] + frame[(2 * 4 + 1) * 4]) /
        4.0f;
    EXPECT_NEAR(denoised[4], box, 1e-6);
    backend->exit(scene);
    factory->destroy(backend);

    // The denoiser "optix" by name over host arrays.
    vornDenoiser* d = vorn_create_denoiser(scene, "optix");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->init(scene));
    d->set_alpha(true);
    d->set_size(2, 1);
    d->set_guides(0);
    const float in[8] = {1, 1, 1, 1, 3, 3, 3, 3};
    ASSERT_TRUE(d->set_input(1, true, in));
    float result[8] = {};
    gpu->denoise_level = 6;
    ASSERT_TRUE(d->run(1.0f, result));  // factor 0: the mean of both pixels
    EXPECT_FLOAT_EQ(result[0], 2.0f);
    vorn_destroy_denoiser(d);
}

TEST(OptixPluginFrame, DeliveredDenoiserWithoutDriver) {
    Loaded s(false);
    ASSERT_TRUE(s.loaded);
    vornDenoiser* d = vorn_create_denoiser(s.session.scene(), "optix");
    ASSERT_NE(d, nullptr);
    vorn_test::MessageCapture capture;
    EXPECT_FALSE(d->init(s.session.scene()));
    EXPECT_EQ(capture.count("Optix error: 7804 (Library not found)\nDevice : unknown\n"), 1);
    vorn_destroy_denoiser(d);
    vornGPU_render* backend =
        vorn_get_gpu_render_factory(s.session.scene())->create(s.session.scene(), "optix");
    backend->init(s.session.scene());
    EXPECT_EQ(backend->status(), 5u);
    backend->render(s.session.scene(), 1, 0, -1);  // nothing
    backend->exit(s.session.scene());
    vorn_get_gpu_render_factory(s.session.scene())->destroy(backend);
}

}  // namespace
