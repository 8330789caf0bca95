// The OpenGL texture interop over the device layer's stand-in textures, and the "optix" denoiser
// over the simulated OptiX library.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu_interop.h"
#include "optix_denoiser.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn/gpu.h"
#include "vorn/installer.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;
using optix_test::SimDevices;

// Moves one 4 x 2 image of four floats per texel through a device buffer in both directions. The
// closing count of 3 comes from textures 5, 6 and 7: the repeated 5 and the refused 8 add nothing.
TEST(OptixInterop, RegistrationAndCopies) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    const cudaChannelFormatDesc rgba = cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
    cuda_sim::glTexture(5, 4, 2, rgba);
    cuda_sim::glTexture(6, 4, 2, rgba);
    cuda_sim::glTexture(7, 4, 2, rgba);
    // Declared after the devices, so it is destroyed before them; textures 6 and 7 are still
    // registered at that point.
    vornOptix_interop interop;
    EXPECT_TRUE(interop.registerTexture(5, 1));
    EXPECT_TRUE(interop.registerTexture(5, 2));  // already registered
    // A value no registration here yields, so the flags must really have been written for the
    // checks to pass.
    unsigned flags = 99;
    // One registration with flags 1: the second call, which asked for access 2, succeeded without
    // registering again or changing the first access.
    EXPECT_EQ(cuda_sim::glRegistrations(5, &flags), 1u);
    EXPECT_EQ(flags, 1u);
    // Access 2 reaches CUDA as flags 2. Access 5 is accepted too but registers with flags 0, so an
    // unlisted access is not an error.
    for (auto [texture, access, expected] : {std::tuple{6u, 2, 2u}, std::tuple{7u, 5, 0u}}) {
        EXPECT_TRUE(interop.registerTexture(texture, access));
        cuda_sim::glRegistrations(texture, &flags);
        EXPECT_EQ(flags, expected) << texture;
    }
    EXPECT_FALSE(interop.registerTexture(8, 0));  // no such texture

    // A 4 x 2 image moves 128 bytes each way.
    std::vector<float> pixels(32);
    // Every float differs, so a swapped row or a shifted channel would show in the comparison. 32
    // floats of 4 bytes make the 128 bytes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i);
    void* device = nullptr;
    cudaMalloc(&device, 128);
    cudaMemcpy(device, pixels.data(), 128, cudaMemcpyHostToDevice);
    EXPECT_TRUE(interop.copyToTexture(device, 5, 4, 2));
    EXPECT_EQ(std::memcmp(cuda_sim::glTextureData(5), pixels.data(), 128), 0);
    // Clears the device buffer first; otherwise the pixels uploaded above would still be there and
    // the copy back could do nothing and pass.
    cudaMemset(device, 0, 128);
    EXPECT_TRUE(interop.copyFromTexture(device, 5, 4, 2));
    std::vector<float> back(32);
    EXPECT_TRUE(interop.download(device, back.data(), 128));
    EXPECT_EQ(back, pixels);
    EXPECT_FALSE(interop.copyFromTexture(device, 9, 4, 2));  // not registered

    interop.unregisterTexture(42);  // unknown: nothing
    EXPECT_EQ(interop.registered(), 3u);
    interop.unregisterTexture(5);
    // Unregistering also drops the graphics registration in CUDA, besides the entry in the
    // interop's own table.
    EXPECT_EQ(cuda_sim::glRegistrations(5, nullptr), 0u);
    EXPECT_EQ(interop.registered(), 2u);
    cudaFree(device);
}

// Shared set-up for the tests that run the denoiser. The constructor body sets the library path
// before a test can call init(), and the path is reset afterwards so that it does not reach later
// tests.
struct Denoising {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    optix_test::OptixSim library;
    vorn_test::Session session;
    vornOptix_denoiser denoiser;
    Denoising() { vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str()); }
    ~Denoising() {
        // Released by hand because the member's own destructor runs only after this body, when the
        // library path has already been reset.
        denoiser.release();
        vorn_optix_test::setLibrary(nullptr);
    }
};

TEST(OptixDenoiser, InstallerAndFormats) {
    const vornInstaller& installer = vorn::optix::denoiserInstaller();
    // Pins the instance size the installer reports, so a change of the denoiser's layout that
    // alters it shows up here.
    EXPECT_EQ(installer.instance_size(), 152u);
    vornOptix_denoiser d;
    EXPECT_FALSE(d.capability());
    EXPECT_EQ(d.format(1), OPTIX_PIXEL_FORMAT_FLOAT4);
    EXPECT_EQ(d.format(4), OPTIX_PIXEL_FORMAT_FLOAT3);
    // Alpha decides between float3 and float4 for the colour and albedo layers. Layer 4, the
    // normals, stays float3 with either setting.
    d.set_alpha(false);
    EXPECT_EQ(d.format(0), OPTIX_PIXEL_FORMAT_FLOAT3);
    EXPECT_EQ(d.format(2), OPTIX_PIXEL_FORMAT_FLOAT3);
    d.set_alpha(true);
    EXPECT_EQ(d.format(1), OPTIX_PIXEL_FORMAT_FLOAT4);
    EXPECT_EQ(d.format(4), OPTIX_PIXEL_FORMAT_FLOAT3);
}

TEST(OptixDenoiser, DenoisesHostArraysAndKeepsItsState) {
    Denoising t;
    vornGPU_settings* gpu = vorn_gpu_settings(t.session.scene());
    gpu->denoise_level = 3;
    ASSERT_TRUE(t.denoiser.init(t.session.scene()));
    t.denoiser.set_alpha(true);
    t.denoiser.set_size(3, 3);
    // The guides are a bit mask over the layer numbers that set_input() takes: 6 = 2 + 4 asks for
    // albedo and normals, while layer 1 is the colour.
    EXPECT_TRUE(t.denoiser.set_guides(6));
    // Nine pixels: 36 floats for the layers with alpha, 27 for the float3 normals.
    std::vector<float> colour(36), albedo(36, 0.5f), normal(27, 0.0f);
    // The remainder by 7 makes neighbouring pixels and channels differ, so the box mean is not
    // simply the pixel itself.
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = static_cast<float>(i % 7);
    vorn_test::MessageCapture capture;
    // The second argument says whether the data has alpha, and it must agree with the layer's
    // format. After set_alpha(true) the colour needs true, while the normals need false.
    EXPECT_FALSE(t.denoiser.set_input(1, false, colour.data()));  // alpha differs
    EXPECT_EQ(capture.count("Invalid image supplied to optix denoiser\n"), 1);
    EXPECT_FALSE(t.denoiser.set_input(4, true, normal.data()));  // normals are float3
    ASSERT_TRUE(t.denoiser.set_input(1, true, colour.data()));
    ASSERT_TRUE(t.denoiser.set_input(2, true, albedo.data()));
    ASSERT_TRUE(t.denoiser.set_input(4, false, normal.data()));
    std::vector<float> out(36);
    ASSERT_TRUE(t.denoiser.run(0.4f, out.data()));
    // Centre pixel: 0.68 x itself + 0.32 x the mean of all nine.
    for (int k = 0; k < 4; ++k) {
        // For k = 0 the nine values are 0, 4, 1, 5, 2, 6, 3, 0, 4 with mean 25 / 9 = 2.778. The
        // centre holds 2, so the result should be 0.68 x 2 + 0.32 x 2.778 = 2.249.
        float box = 0;
        for (int p = 0; p < 9; ++p) box += colour[p * 4 + k] / 9.0f;
        EXPECT_NEAR(out[4 * 4 + k], 0.68f * colour[4 * 4 + k] + 0.32f * box, 1e-5) << k;
    }
    // The same size, guides and alpha keep the OptiX denoiser.
    const size_t created = t.library.count("optixDenoiserCreate");
    t.denoiser.set_size(3, 3);
    t.denoiser.set_guides(6);
    t.denoiser.set_alpha(true);
    // An input is supplied again before the count is read, so a denoiser recreated as late as
    // set_input() would be noticed too.
    ASSERT_TRUE(t.denoiser.set_input(1, true, colour.data()));
    EXPECT_EQ(t.library.count("optixDenoiserCreate"), created);
    t.denoiser.set_size(4, 3);
    // A new size drops the OptiX denoiser at once, without waiting for the next input or run.
    EXPECT_EQ(t.denoiser.handle(), nullptr);
}

TEST(OptixDenoiser, FromTextures) {
    Denoising t;
    const cudaChannelFormatDesc rgba = cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
    cuda_sim::glTexture(11, 2, 2, rgba);
    cuda_sim::glTexture(12, 2, 2, rgba);
    cuda_sim::glTexture(13, 2, 2, rgba);
    vornOptix_interop interop;
    // Installed before init(), and cleared at the end because the interop is declared after the
    // fixture and so destroyed first; the scene would otherwise keep a dangling pointer while the
    // fixture is torn down.
    vorn_set_gpu_interop(t.session.scene(), &interop);
    ASSERT_TRUE(t.denoiser.init(t.session.scene()));
    t.denoiser.set_alpha(false);  // float3 layers are still moved as float4 through the textures
    t.denoiser.set_size(2, 2);
    t.denoiser.set_guides(4);
    t.denoiser.set_from_textures(1);
    auto* texels = static_cast<float*>(cuda_sim::glTextureData(11));
    for (int i = 0; i < 16; ++i) texels[i] = 1.0f;
    // In texture mode the pointer arguments carry texture names as integers, not addresses. The
    // same holds for the output passed to run().
    ASSERT_TRUE(t.denoiser.set_input(1, false, reinterpret_cast<void*>(uintptr_t{11})));
    ASSERT_TRUE(t.denoiser.set_input(4, false, reinterpret_cast<void*>(uintptr_t{12})));
    ASSERT_TRUE(t.denoiser.run(0.0f, reinterpret_cast<void*>(uintptr_t{13})));
    const auto* out = static_cast<const float*>(cuda_sim::glTextureData(13));
    // The input is 1 everywhere, so a weighted mean of pixels is 1 again. The loop covers the
    // fourth channel as well, which the float3 layers themselves do not hold.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], 1.0f) << i;
    vorn_set_gpu_interop(t.session.scene(), nullptr);
}

TEST(OptixDenoiser, WithoutTheOptixLibrary) {
    // Simulated devices are present, so the failure comes from the library and not from a missing
    // GPU. 7804 is OPTIX_ERROR_LIBRARY_NOT_FOUND.
    SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::Session session;
    vorn_test::MessageCapture capture;
    vornOptix_denoiser d;
    EXPECT_FALSE(d.init(session.scene()));
    EXPECT_EQ(capture.count_containing("Optix error: 7804 (Library not found)"), 1);
}

// Creation by name needs neither devices nor the OptiX library, as init() is not called. The name
// must first be registered with the scene; an unregistered one gives null.
TEST(OptixDenoiser, CreatedByNameThroughTheCore) {
    vorn_test::Session session;
    vorn::optix::registerDenoiser(session.scene());
    vornDenoiser* d = vorn_create_denoiser(session.scene(), "optix");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->capability());
    vorn_destroy_denoiser(d);
    EXPECT_EQ(vorn_create_denoiser(session.scene(), "other"), nullptr);
}

}  // namespace
