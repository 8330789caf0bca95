// The path tracer's build of the shader registry (OptiX ABI 36): its smaller table, its modules'
// PTX version and its callable records made anew on every rebuild.
#include <gtest/gtest.h>

#include "shader_test_support.h"
#include "vorn_test_support.h"

static_assert(VORN_OPTIX_ABI == 36);

namespace {

TEST(GpuShadersPathTracer, TableLacksThreeModules) {
    const shader_test::TableCounts c = shader_test::checkEmbeddedRows("7.0");
    EXPECT_EQ(c.modules, 57u);
    EXPECT_EQ(c.names, 75u);
    EXPECT_EQ(c.fallbacks, 7u);
    EXPECT_EQ(c.kinds[0], 38u);
    EXPECT_EQ(c.kinds[1], 15u);
    EXPECT_EQ(c.kinds[2], 4u);

    shader_test::ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    EXPECT_EQ(s.shaders.record_count(), 57u);
    vorn_test::MessageCapture capture;
    for (const char* name : {"vorn_cutaway", "vorn_painting", "glass_solid_medium"}) {
        EXPECT_EQ(s.shaders.find_callables(name), -1) << name;
        EXPECT_FALSE(s.shaders.is_texture_fallback(name)) << name;
    }
    EXPECT_EQ(capture.messages().size(), 0u);
    EXPECT_EQ(s.shaders.find_callables("vorn_plastic"), 0);
    EXPECT_EQ(s.shaders.find_callables("glass_medium"), 5);
}

TEST(GpuShadersPathTracer, CallableRecordsAreMadeAnewOnEveryRebuild) {
    shader_test::ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    ASSERT_EQ(s.shaders.find_callables("vorn_plastic"), 0);
    OptixShaderBindingTable sbt{};
    const size_t mallocs = cuda_sim::callCount("cudaMalloc"), copies = cuda_sim::callCount("cudaMemcpy");
    for (int i = 1; i <= 2; ++i) {
        s.shaders.build_callable_records(sbt);
        EXPECT_NE(sbt.callablesRecordBase, 0u);
        EXPECT_EQ(sbt.callablesRecordCount, 5u);
        EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), mallocs + i);
        EXPECT_EQ(cuda_sim::callCount("cudaMemcpy"), copies + i);
    }
    // A failed allocation is not copied into.
    vorn_test::MessageCapture capture;
    cuda_sim::failCall("cudaMalloc", 1, cudaErrorMemoryAllocation);
    s.shaders.build_callable_records(sbt);
    EXPECT_EQ(sbt.callablesRecordBase, 0u);
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpy"), copies + 2);
    EXPECT_EQ(s.status, 3u);
}

}  // namespace
