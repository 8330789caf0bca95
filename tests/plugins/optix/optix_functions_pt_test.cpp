// The path tracer's build of the function table (ABI 36): its table and its denoiser model call.
#include <gtest/gtest.h>

#include "optix_functions.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

static_assert(VORN_OPTIX_ABI == 36);
static_assert(sizeof(vorn_optix::FunctionTable) == 296);

namespace {

TEST(OptixFunctionsPathTracer, Abi36TableAndModelKind) {
    optix_test::SimDevices devices({{"Sim A", 1000 * optix_test::MB}});
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    optix_test::OptixSim library;
    vornGPU_status word = 1;
    vornOptix_functions f(&word);
    ASSERT_TRUE(f.init());
    OptixDeviceContext context = nullptr;
    ASSERT_TRUE(f.deviceContextCreate(nullptr, nullptr, &context));
    OptixDenoiser denoiser = nullptr;
    ASSERT_TRUE(f.denoiserCreate(context, nullptr, &denoiser));
    auto lastKind = library.get<optixSimLastModelKind_t>("optixSimLastModelKind");
    EXPECT_EQ(lastKind(), 0);  // created without a model kind
    ASSERT_TRUE(f.denoiserSetModel(denoiser, OPTIX_DENOISER_MODEL_KIND_LDR, nullptr, 0));
    EXPECT_EQ(lastKind(), OPTIX_DENOISER_MODEL_KIND_LDR);
    EXPECT_TRUE(f.denoiserDestroy(denoiser));
    EXPECT_TRUE(f.deviceContextDestroy(context));
    vorn_optix_test::setLibrary(nullptr);
    EXPECT_EQ(word, 1u);
}

}  // namespace
