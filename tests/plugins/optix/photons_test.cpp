// The photon pass's host side: generator, path assignment, guides, re-selection and launch
// failure, on one CPU device.
#include <gtest/gtest.h>

#include <cmath>

#include "emitter_scene.h"
#include "gpu_photons.h"
#include "vorn/messages.h"

namespace {

using namespace optix_test;

template <class T>
T read(const unsigned char* p, size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof(T));
    return v;
}

struct PhotonScene : EmitterScene {
    ScriptedEmitters set{diffuse};
    vornOptix_photons photons;
    vornGPU_buffer launch_block;
    int launches = 0;
    bool launch_ok = true;
    std::vector<int> sleeps;

    explicit PhotonScene(size_t emitters = 2) {
        set.lights.resize(emitters);
        set.convert(scene(), nullptr, nullptr, buffer_list(), params, 0);
        photons.attach(nullptr, &status, &set, 0);
        launch_block.status = &status;
        launch_block.resize(sizeof(vornGPU_scene));
        photons.set_launch({nullptr, &launch_block, [this] {
                                ++launches;
                                return launch_ok;
                            }});
        photons.set_sleep([this](int ms) { sleeps.push_back(ms); });
    }
    ~PhotonScene() {
        photons.release();
        launch_block.free();
    }
};

TEST(GpuPhotons, GeneratorStartsAtTheStandardSeed) {
    vorn_optix::photonRandomReset();
    EXPECT_EQ(vorn_optix::photonRandomNext(), 0xDCA345EAu);
    vorn_optix::photonRandomNext();
    vorn_optix::photonRandomReset();
    EXPECT_EQ(vorn_optix::photonRandomNext(), 0xDCA345EAu);
    EXPECT_NEAR(0xDCA345EA / std::pow(2.0, 45), 1.0520829e-4, 1e-11);
}

TEST(GpuPhotons, PathsSplitByCumulativeProbability) {
    PhotonScene p;
    ASSERT_FLOAT_EQ(p.set.records(0)[0].probability, 0.5f);
    p.photons.photon_pass(p.scene(), 1, p.params);
    ASSERT_TRUE(p.photons.initialised());
    for (uint32_t i : {0u, 1u, 4095u, 4096u, 8191u}) {
        const unsigned char* path = p.photons.path(i);
        const uint32_t emitter = i < 4096 ? 0 : 1;
        const uint32_t n = (i % 4096) + 1;
        const uint32_t s = 8 * n + 10008;
        EXPECT_EQ(read<uint32_t>(path, 64), emitter) << i;
        EXPECT_EQ(read<uint32_t>(path, 76), 8u);
        EXPECT_EQ(read<uint32_t>(path, 96), 1u);
        EXPECT_EQ(read<float>(path, 100), 0.2f);
        EXPECT_EQ(read<float>(path, 104), 0.1f);
        EXPECT_EQ(read<float>(path, 108), 0.25f);
        EXPECT_EQ(read<float>(path, 112), 0.25f);
        EXPECT_EQ(read<uint16_t>(path, 118), 4096u);
        EXPECT_EQ(read<uint32_t>(path, 120), s) << i;
        EXPECT_EQ(read<uint32_t>(path, 124), s + 1234567);
        EXPECT_EQ(read<uint32_t>(path, 128), s + 1);
        EXPECT_EQ(read<uint32_t>(path, 132), s);
        EXPECT_EQ(read<uint32_t>(path, 136), s + 1);
        EXPECT_EQ(read<uint32_t>(path, 140), s);
        EXPECT_EQ(read<uint32_t>(path, 0), 0u);
    }
    EXPECT_EQ(read<uint32_t>(p.photons.path(0), 120), 10016u);
    EXPECT_EQ(read<uint32_t>(p.photons.path(8191), 120), 8u * 4096 + 10008);
    EXPECT_EQ(read<uint32_t>(p.photons.emitter_table(), 12), 4096u);
    EXPECT_EQ(read<uint32_t>(p.photons.emitter_table(), 28), 4096u);
    // The block's photon addresses: store halves 4,718,592 bytes apart, second-store halves
    // 4,194,304 apart.
    EXPECT_EQ(p.params.photon_map[3] - p.params.photon_map[2], 4718592u);
    EXPECT_EQ(p.params.photon_map[5] - p.params.photon_map[4], 4194304u);
    EXPECT_EQ(p.params.photon_map[7],
              reinterpret_cast<uint64_t>(p.photons.buffer(vornOptix_photons::kPathStates).data));
    EXPECT_EQ(p.photons.buffer(vornOptix_photons::kEmitterTable).size, (2u + 2048u) * 16u);
    EXPECT_EQ(p.launches, 1);
    EXPECT_EQ(p.status, 0u);
}

TEST(GpuPhotons, GuidesAtFirstAndSecondPass) {
    PhotonScene p;
    p.photons.update_guides(p.scene(), 1, p.params);
    float* d = p.photons.distributions();
    for (int k = 0; k < 32; ++k) EXPECT_EQ(d[k], 0.0625f);
    for (int k = 32; k < 64; ++k) EXPECT_EQ(d[k], 0.0f);
    p.photons.update_guides(p.scene(), 2, p.params);  // S0 all 0: the floor spreads evenly
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(d[k], 0.0625f);
    std::fill(d + 32, d + 64, 0.0f);
    d[32 + 3] = 1.0f;
    p.photons.update_guides(p.scene(), 2, p.params);
    EXPECT_NEAR(d[3], 0.8538194, 1e-6);
    EXPECT_NEAR(d[2], 0.0170558, 1e-6);
    EXPECT_NEAR(d[4], 0.0170558, 1e-6);
    for (int k : {0, 1, 5, 9, 15}) EXPECT_NEAR(d[k], 0.0086207, 1e-6) << k;
    EXPECT_NEAR(d[32 + 3], 0.9f, 1e-7);
}

TEST(GpuPhotons, ReselectionEverySixtyFourPasses) {
    PhotonScene p;
    p.photons.photon_pass(p.scene(), 1, p.params);
    for (int pass = 2; pass <= 62; ++pass) p.photons.photon_pass(p.scene(), pass, p.params);
    EXPECT_EQ(p.photons.pass_counter(), 62);
    // What the device gathered, put where the copy-back at counter 63 brings it.
    p.photons.photon_pass(p.scene(), 63, p.params);
    EXPECT_EQ(p.photons.pass_counter(), 63);
    unsigned char* table = p.photons.emitter_table();
    const float first[3] = {20000000.0f, 2.0f, 3.0f}, second[3] = {1.0f, 1.0f, 1.0f};
    std::memcpy(table, first, 12);
    std::memcpy(table + 16, second, 12);
    // The device copy stays as the setup left it: the pass's copy-back has run already.
    p.photons.update_guides(p.scene(), 64, p.params);
    EXPECT_EQ(p.photons.pass_counter(), 0);
#if VORN_OPTIX_ABI == 36
    EXPECT_EQ(read<float>(table, 0), 20000000.0f);  // not above 2^26: kept
#else
    EXPECT_EQ(read<float>(table, 0), 10000000.0f);
    EXPECT_EQ(read<float>(table, 4), 1.0f);
    EXPECT_EQ(read<float>(table, 8), 1.5f);
    // Weights 1.5e-7 and 1: nearly every path moves to emitter 1.
    EXPECT_EQ(p.params.flags & 1, 1);
    EXPECT_GT(read<uint32_t>(table, 28), 7000u);
    EXPECT_EQ(read<uint32_t>(table, 12) + read<uint32_t>(table, 28), 8192u);
    const unsigned char* indices = table + 2 * 16;
    EXPECT_EQ(read<uint32_t>(indices, 4 * 8191), 1u);
    EXPECT_EQ(read<uint32_t>(p.photons.path(8191), 64), 1u);
#endif
    // The next pass does not re-select: bit 0 cleared.
    p.photons.update_guides(p.scene(), 65, p.params);
    EXPECT_EQ(p.params.flags & 1, 0);
}

TEST(GpuPhotons, ReselectionThatMovesNothingClearsTheFlag) {
    PhotonScene p;
    p.photons.photon_pass(p.scene(), 1, p.params);
    p.params.flags |= 1;
    unsigned char* table = p.photons.emitter_table();
    const float same[3] = {1.0f, 1.0f, 1.0f};
    for (int pass = 2; pass <= 64; ++pass) {
        std::memcpy(table, same, 12);
        std::memcpy(table + 16, same, 12);
        p.photons.update_guides(p.scene(), pass, p.params);
    }
    EXPECT_EQ(p.photons.pass_counter(), 0);
    EXPECT_EQ(p.params.flags & 1, 0);
}

TEST(GpuPhotons, FromPass256EveryTwoHundredFiftySixPasses) {
    PhotonScene p;
    p.photons.photon_pass(p.scene(), 1, p.params);
    int pass = 256;
    for (; p.photons.pass_counter() < 255; ++pass) p.photons.update_guides(p.scene(), pass, p.params);
    EXPECT_EQ(pass, 256 + 254);  // the first pass counted once
    p.photons.update_guides(p.scene(), pass, p.params);
    EXPECT_EQ(p.photons.pass_counter(), 0);  // re-selected at 256
}

TEST(GpuPhotons, FailedLaunchIsReportedAndWaited) {
    PhotonScene p;
    p.launch_ok = false;
    vorn_test::MessageCapture capture;
    p.photons.photon_pass(p.scene(), 1, p.params);
    EXPECT_EQ(capture.count("GPU photon mapping failed\n"), 1);
    ASSERT_EQ(p.sleeps.size(), 1u);
    EXPECT_EQ(p.sleeps[0], 2000);
    EXPECT_EQ(p.status, 0u);  // the render pass still runs
}

TEST(GpuPhotons, ClearAndReleaseLeaveNoState) {
    PhotonScene p;
    p.photons.photon_pass(p.scene(), 1, p.params);
    p.params.flags |= 1;
    p.photons.clear(p.params);
    EXPECT_FALSE(p.photons.initialised());
    for (int i : {2, 3, 7}) EXPECT_EQ(p.params.photon_map[i], 0u);
    EXPECT_EQ(p.params.flags & 1, 0);
    p.photons.release();
    EXPECT_EQ(p.photons.buffer(vornOptix_photons::kStore0).data, nullptr);
    // A pass after a clear sets everything up again.
    p.photons.photon_pass(p.scene(), 5, p.params);
    EXPECT_TRUE(p.photons.initialised());
    EXPECT_EQ(read<uint32_t>(p.photons.path(4096), 64), 1u);
}

}  // namespace
