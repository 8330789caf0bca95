// The OptiX function table of the renderer's back end (ABI 60): loading, result reports and the
// sticky status word, over the simulated OptiX library.
#include "optix_functions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;
using optix_test::OptixSim;
using optix_test::SimDevices;

struct LibraryOverride {
    explicit LibraryOverride(const std::string& path) { vorn_optix_test::setLibrary(path.c_str()); }
    ~LibraryOverride() { vorn_optix_test::setLibrary(nullptr); }
};

TEST(OptixFunctions, DeliveredLoaderFindsNoLibraryHere) {
    for (bool withDevice : {true, false}) {
        if (withDevice)
            cuda_sim::configure({{"Sim A", 1000 * MB}});
        else
            cuda_sim::reset();
        vorn_test::MessageCapture capture;
        vornGPU_status word = 0;
        vornOptix_functions f(&word);
        EXPECT_FALSE(f.init());
        EXPECT_EQ(word, 5u);
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].first, VORN_MSG_CRITICAL);
        EXPECT_EQ(capture.messages()[0].second,
                  std::string("Optix error: 7804 (Library not found)\nDevice : ") +
                      (withDevice ? "Sim A" : "unknown") + "\n");
        // Everything later is skipped, even once a library could be found.
        LibraryOverride sim(optix_test::simLibraryPath());
        OptixSim library;
        library.reset();
        OptixDeviceContext context = nullptr;
        EXPECT_FALSE(f.init());
        EXPECT_FALSE(f.deviceContextCreate(nullptr, nullptr, &context));
        EXPECT_FALSE(f.deviceContextSetCacheLocation(context, "/tmp"));
        EXPECT_EQ(library.count("optixQueryFunctionTable"), 0u);
        EXPECT_EQ(library.count("optixDeviceContextCreate"), 0u);
        EXPECT_EQ(capture.messages().size(), 1u);
    }
    cuda_sim::reset();
}

TEST(OptixFunctions, LibraryWithoutEntryPoint) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    LibraryOverride noEntry(optix_test::noEntryLibraryPath());
    vorn_test::MessageCapture capture;
    vornGPU_status word = 1;
    vornOptix_functions f(&word);
    EXPECT_FALSE(f.init());
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(capture.count("Optix error: 7805 (Entry symbol not found)\nDevice : Sim A\n"), 1);
}

TEST(OptixFunctions, SimulationRefusesOtherAbiVersionsAndSizes) {
    OptixSim library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    auto query = library.get<OptixQueryFunctionTable_t>("optixQueryFunctionTable");
    ASSERT_NE(query, nullptr);
    optix_abi::Table60 t60{};
    optix_abi::Table36 t36{};
    EXPECT_EQ(query(59, 0, nullptr, nullptr, &t60, sizeof(t60)), OPTIX_ERROR_UNSUPPORTED_ABI_VERSION);
    EXPECT_EQ(query(60, 0, nullptr, nullptr, &t60, sizeof(t36)), OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH);
    EXPECT_EQ(query(36, 0, nullptr, nullptr, &t36, sizeof(t60)), OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH);
    EXPECT_EQ(query(60, 0, nullptr, nullptr, &t60, 344), OPTIX_SUCCESS);
    EXPECT_EQ(query(36, 0, nullptr, nullptr, &t36, 296), OPTIX_SUCCESS);
    EXPECT_STREQ(t60.optixGetErrorString(OPTIX_ERROR_FUNCTION_TABLE_SIZE_MISMATCH),
                 "Function table size mismatch");
    EXPECT_STREQ(t36.optixGetErrorName(OPTIX_ERROR_INVALID_VALUE), "OPTIX_ERROR_INVALID_VALUE");
}

TEST(OptixFunctions, LoadedTableServesContextsWithTheirTexts) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    LibraryOverride sim(optix_test::simLibraryPath());
    OptixSim library;
    library.reset();
    vornGPU_status word = 1;
    vornOptix_functions f(&word);
    ASSERT_TRUE(f.init());
    EXPECT_EQ(library.count("optixQueryFunctionTable"), 1u);
    OptixDeviceContext context = nullptr;
    ASSERT_TRUE(f.deviceContextCreate(nullptr, nullptr, &context));
    EXPECT_TRUE(f.deviceContextSetCacheLocation(context, "/var/cache/obrant"));
    EXPECT_STREQ(library.get<optixSimCacheLocation_t>("optixSimCacheLocation")(context), "/var/cache/obrant");

    OptixDenoiser denoiser = nullptr;
    ASSERT_TRUE(f.denoiserCreate(context, nullptr, &denoiser));
    EXPECT_EQ(library.get<optixSimLastModelKind_t>("optixSimLastModelKind")(), OPTIX_DENOISER_MODEL_KIND_HDR);
    EXPECT_TRUE(f.denoiserDestroy(denoiser));

    // Failures now carry OptiX's own texts; the first is reported, the rest skipped.
    vorn_test::MessageCapture capture;
    library.fail("optixDeviceContextSetCacheLocation", 1, OPTIX_ERROR_DISK_CACHE_INVALID_PATH);
    EXPECT_FALSE(f.deviceContextSetCacheLocation(context, "/nowhere"));
    EXPECT_EQ(word, 5u);
    EXPECT_FALSE(f.deviceContextDestroy(context));
    EXPECT_EQ(library.count("optixDeviceContextDestroy"), 0u);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].second,
              "Optix error: 7010 (Invalid path to disk cache file)\nDevice : Sim A\n");
    word = 1;
    EXPECT_TRUE(f.deviceContextDestroy(context));
}

TEST(OptixFunctions, StackSizes) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    LibraryOverride sim(optix_test::simLibraryPath());
    OptixSim library;
    vornGPU_status word = 1;
    vornOptix_functions f(&word);
    ASSERT_TRUE(f.init());

    const OptixStackSizes s{100, 10, 40, 5, 20, 8, 16};
    const struct {
        unsigned depth;
        unsigned continuation;
    } cases[] = {{0, 108}, {1, 156}, {2, 204}};
    for (auto& c : cases) {
        unsigned fromTraversal = 0, fromState = 0, continuation = 0;
        EXPECT_TRUE(f.computeStackSizes(&s, c.depth, 1, 3, &fromTraversal, &fromState, &continuation));
        EXPECT_EQ(fromTraversal, 48u);
        EXPECT_EQ(fromState, 48u);
        EXPECT_EQ(continuation, c.continuation) << c.depth;
    }

    auto make = library.get<optixSimMakeProgramGroup_t>("optixSimMakeProgramGroup");
    const OptixStackSizes a{1, 20, 3, 40, 5, 60, 7}, b{10, 2, 30, 4, 50, 6, 70};
    OptixProgramGroup ga = make(&a), gb = make(&b);
    OptixStackSizes sum{};
    EXPECT_TRUE(f.accumulateStackSizes(ga, &sum));
    EXPECT_TRUE(f.accumulateStackSizes(gb, &sum));
    const unsigned expected[7] = {10, 20, 30, 40, 50, 60, 70};
    EXPECT_EQ(std::memcmp(&sum, expected, sizeof(expected)), 0);

    vorn_test::MessageCapture capture;
    EXPECT_FALSE(f.accumulateStackSizes(ga, nullptr));
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(capture.count("Optix error: 7001 (Invalid value)\nDevice : Sim A\n"), 1);
    word = 1;
    EXPECT_TRUE(f.programGroupDestroy(ga));
    EXPECT_TRUE(f.programGroupDestroy(gb));
}

TEST(OptixFunctions, OutOfMemoryWordCallsNothing) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    LibraryOverride sim(optix_test::simLibraryPath());
    OptixSim library;
    vornGPU_status word = 1;
    vornOptix_functions f(&word);
    ASSERT_TRUE(f.init());
    word = 3;
    library.reset();
    vorn_test::MessageCapture capture;
    OptixDeviceContext context = nullptr;
    const OptixStackSizes s{};
    unsigned c = 0;
    EXPECT_FALSE(f.init());
    EXPECT_FALSE(f.deviceContextCreate(nullptr, nullptr, &context));
    EXPECT_FALSE(f.computeStackSizes(&s, 1, 1, 1, &c, &c, &c));
    EXPECT_FALSE(f.accumulateStackSizes(nullptr, nullptr));
    EXPECT_FALSE(f.launch(nullptr, nullptr, 0, 0, nullptr, 1, 1, 1));
    EXPECT_EQ(library.count("optixQueryFunctionTable"), 0u);
    EXPECT_EQ(library.count("optixDeviceContextCreate"), 0u);
    EXPECT_EQ(library.count("unsupported"), 0u);
    EXPECT_EQ(word, 3u);
    EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
