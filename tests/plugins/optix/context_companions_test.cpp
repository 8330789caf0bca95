// The context with its light, photon, layer and table companions, on a simulated device and
// the OptiX simulation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu_sample_tables.h"
#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;
using optix_test::SimDevices;

struct SimLibrary {
    SimLibrary() { vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str()); }
    ~SimLibrary() { vorn_optix_test::setLibrary(nullptr); }
};

TEST(OptixCompanions, SetUpUploadsTablesAndRunsThePhotonPass) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimLibrary library;
    vorn_test::MessageCapture capture;
    vornOptix context(0, -1);
    context.init(nullptr);
    ASSERT_EQ(context.status(), 1u);
    ASSERT_NE(context.lights(), nullptr);
    EXPECT_EQ(context.lights()->primary_device(), 0);

    // The constant tables, where the block points.
    std::vector<float> dither(64);
    ASSERT_EQ(cudaMemcpy(dither.data(), reinterpret_cast<void*>(context.params().tables[2]), 256,
                         cudaMemcpyDeviceToHost),
              cudaSuccess);
    EXPECT_EQ(std::memcmp(dither.data(), vornOptix_constant_tables::tables().dither8.data(), 256), 0);

    // The photon pass over the simulated pipeline: set up at its first pass, no failure.
    EXPECT_FALSE(context.photons().initialised());
    context.photons().set_pass(1);
    EXPECT_TRUE(context.photons().run(nullptr, context.params()));
    EXPECT_TRUE(context.photons().initialised());
    EXPECT_EQ(capture.count("GPU photon mapping failed\n"), 0);
    EXPECT_NE(context.params().photon_map[7], 0u);
    EXPECT_EQ(context.status(), 1u);

    context.exit(nullptr);
    EXPECT_FALSE(context.photons().initialised());
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(OptixCompanions, SharedEmitterSetOutlivesTheContext) {
    SimDevices devices({{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}});
    SimLibrary library;
    vorn_test::MessageCapture capture;
    vornOptix_emitters shared;
    shared.set_primary_device(7);
    {
        vornOptix context(1, -1);
        cudaSetDevice(1);
        context.attach_emitters(nullptr, &shared);
        EXPECT_EQ(shared.primary_device(), 1);
        context.init(nullptr);
        ASSERT_EQ(context.status(), 1u);
        EXPECT_EQ(context.lights(), &shared);
        context.exit(nullptr);
        EXPECT_EQ(context.lights(), nullptr);
        cudaSetDevice(0);
    }
    // The set is the caller's: still usable after the context went.
    shared.add_device(0);
    EXPECT_EQ(shared.light_count(), 0u);
    shared.clear();
}

}  // namespace
