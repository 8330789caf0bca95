// Pipeline modules: the stream records the plug-in carries and the context's module cache.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gpu_programs.h"
#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;

struct ReadyContext {
    optix_test::SimDevices devices{{{"Sim A", 1000 * MB}}};
    optix_test::OptixSim library;
    vornOptix context{0, -1};
    ReadyContext() {
        vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
        context.init(nullptr);
        library.reset();
    }
    ~ReadyContext() {
        context.exit(nullptr);
        vorn_optix_test::setLibrary(nullptr);
    }
};

TEST(GpuModules, RecordsHoldTheTextsLengths) {
    const struct {
        const char* name;
        const char* entry;
    } modules[] = {
        {"environment", "__miss__pathtrace"},           {"pt", "__raygen__pathtrace"},
        {"pt_passes", "__raygen__pathtrace"},           {"photon_mapping", "__raygen__photon_trace"},
        {"info_passes", "__raygen__multi_pass_update"}, {"dummy", "__intersection__dummy"},
        {"curve_is", "__intersection__curve"},          {"hit_program", "__closesthit__closest_hit"},
        {"closest_hit", "__miss__closest_hit"},         {"photon_hit_program", "__miss__photon_trace"},
        {"info_hit_program", "__closesthit__info"},     {"shadow", "__closesthit__opaque_shadow"},
    };
    size_t count = 0;
    vornOptix_pipeline_streams(&count);
    EXPECT_EQ(count, std::size(modules));
    ReadyContext r;
    ASSERT_EQ(r.context.status(), 1u);
    auto entry = r.library.get<optixSimModuleEntry_t>("optixSimModuleEntry");
    for (auto& m : modules) {
        const vornGPU_program_stream* s = vorn_optix::findProgramStream(m.name);
        ASSERT_NE(s, nullptr) << m.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->record) % 16, 0u);
        std::ifstream file(std::string(SOLMERE_SOURCE_DIR) + "/src/plugins/optix/ptx/" + m.name + ".ptx",
                           std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        EXPECT_EQ(vorn_optix::recordLength(s->record), text.str().size()) << m.name;
        OptixModule module = nullptr;
        ASSERT_TRUE(r.context.compile_module(m.name, &module)) << m.name;
        EXPECT_TRUE(entry(module, m.entry, nullptr, nullptr)) << m.name;
    }
    EXPECT_EQ(r.context.module_count(), std::size(modules));
    EXPECT_EQ(vorn_optix::findProgramStream("missing"), nullptr);
}

TEST(GpuModules, CompiledOncePerContext) {
    ReadyContext r;
    OptixModule a = nullptr, b = nullptr;
    ASSERT_TRUE(r.context.compile_module("curve_is", &a));
    ASSERT_TRUE(r.context.compile_module("curve_is", &b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(r.library.count("optixModuleCreateFromPTX"), 0u);  // compiled by the set-up already
    OptixModule passes = nullptr, again = nullptr;
    ASSERT_TRUE(r.context.compile_module("pt_passes", &passes));
    ASSERT_TRUE(r.context.compile_module("pt_passes", &again));
    EXPECT_EQ(passes, again);
    EXPECT_EQ(r.library.count("optixModuleCreateFromPTX"), 1u);
    EXPECT_EQ(r.context.module_options().optLevel, OPTIX_COMPILE_OPTIMIZATION_LEVEL_3);
    EXPECT_EQ(r.context.module_options().maxRegisterCount, 64);
    EXPECT_STREQ(r.context.pipeline_options().pipelineLaunchParamsVariableName, "gpu_scene");
    EXPECT_EQ(r.context.pipeline_options().traversableGraphFlags, 2u);
}

TEST(GpuModules, FailedCompileIsNotCached) {
    ReadyContext r;
    vorn_test::MessageCapture capture;
    r.library.fail("optixModuleCreateFromPTX", 1, OPTIX_ERROR_INVALID_PTX);
    OptixModule m = nullptr;
    EXPECT_FALSE(r.context.compile_module("info_hit_program", &m));
    EXPECT_EQ(
        capture.count("Failed: Compile \"info_hit_program\" -> COMPILE ERROR: failure made for the test\n"),
        1);
    EXPECT_EQ(capture.count("Optix error: 7200 (Invalid PTX input)\nDevice : Sim A\n"), 1);
    EXPECT_EQ(r.context.status(), 5u);
    *r.context.status_word() = 1;
    EXPECT_TRUE(r.context.compile_module("info_hit_program", &m));
    EXPECT_EQ(r.library.count("optixModuleCreateFromPTX"), 2u);
}

TEST(GpuModules, CorruptStreamIsReportedAndFails) {
    ReadyContext r;
    vorn_test::MessageCapture capture;
    alignas(16) unsigned char record[48] = {200, 0, 0, 0};
    for (int i = 16; i < 48; ++i) record[i] = static_cast<unsigned char>(i * 37);
    OptixModule m = nullptr;
    EXPECT_FALSE(r.context.compile_module("broken", record, 32, &m));
    const auto messages = capture.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].second, "Error compiling broken\n");
    EXPECT_EQ(capture.count_containing("Failed: Compile \"broken\" -> COMPILE ERROR: "), 1);
    EXPECT_EQ(r.context.status(), 5u);
    EXPECT_EQ(r.context.module_count(), 9u);  // the set-up's modules only
}

TEST(GpuModules, TwoSetUpsCompileEachModuleOnce) {
    const struct {
        int mode;
        std::vector<std::string> modules;
    } cases[] = {
        {0,
         {"pt", "curve_is", "dummy", "photon_mapping", "environment", "hit_program", "photon_hit_program",
          "shadow", "closest_hit"}},
        {1,
         {"pt", "curve_is", "pt_passes", "info_passes", "info_hit_program", "photon_mapping", "environment",
          "hit_program", "photon_hit_program", "shadow", "closest_hit"}},
    };
    for (auto& c : cases) {
        optix_test::SimDevices devices{{{"Sim A", 1000 * MB}}};
        vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
        optix_test::OptixSim library;
        library.reset();
        vornOptix context(0, -1);
        context.set_render_mode(c.mode);
        context.init(nullptr);
        context.init(nullptr);
        EXPECT_EQ(context.status(), 1u);
        EXPECT_EQ(library.count("optixModuleCreateFromPTX"), c.modules.size()) << c.mode;
        EXPECT_EQ(context.module_count(), c.modules.size());
        for (const std::string& name : c.modules) {
            OptixModule m = nullptr;
            EXPECT_TRUE(context.compile_module(name.c_str(), &m)) << name;
        }
        EXPECT_EQ(library.count("optixModuleCreateFromPTX"), c.modules.size()) << c.mode;
        context.exit(nullptr);
        vorn_optix_test::setLibrary(nullptr);
    }
}

}  // namespace
