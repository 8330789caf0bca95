#pragma once
// A geometry store of one simulated device whose context builds through the simulated OptiX
// library (the fixture of the geometry and instance tests).

#include <gtest/gtest.h>

#include "gpu_geometry.h"
#include "optix_functions.h"
#include "optix_sim_library.h"
#include "sim_devices.h"

namespace optix_test {

struct OptixStoreFixture : public ::testing::Test {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    OptixSim library;
    vornGPU_status word = 1;
    vornOptix_functions optix{&word};
    vornGPU_geometry store{&word, &optix};
    Context device0{0};
    OptixDeviceContext context = nullptr;

    void SetUp() override {
        vorn_optix_test::setLibrary(simLibraryPath().c_str());
        ASSERT_TRUE(optix.init());
        cudaSetDevice(0);
        cudaFree(nullptr);
        ASSERT_TRUE(optix.deviceContextCreate(nullptr, nullptr, &context));
        device0.optix = context;
        store.addContext(&device0);
        library.reset();
    }
    void TearDown() override {
        store.clear();
        optix.deviceContextDestroy(context);
        vorn_optix_test::setLibrary(nullptr);
    }
};

}  // namespace optix_test
