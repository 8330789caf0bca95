// Program groups, the pipeline with its stack sizes, and the five shader binding tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;

struct PipelineSetUp {
    optix_test::SimDevices devices{{{"Sim A", 1000 * MB}}};
    optix_test::OptixSim library;
    vornOptix context{0, -1};
    explicit PipelineSetUp(int mode, uint32_t materials = 0) {
        vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
        context.set_render_mode(mode);
        context.set_material_count(materials);
    }
    ~PipelineSetUp() {
        context.exit(nullptr);
        vorn_optix_test::setLibrary(nullptr);
    }
    std::vector<unsigned char> records(CUdeviceptr base, size_t count) {
        std::vector<unsigned char> bytes(count * 48);
        EXPECT_EQ(
            cudaMemcpy(bytes.data(), reinterpret_cast<void*>(base), bytes.size(), cudaMemcpyDeviceToHost),
            cudaSuccess);
        return bytes;
    }
    OptixProgramGroup headerGroup(const unsigned char* record) {
        return library.get<optixSimHeaderGroup_t>("optixSimHeaderGroup")(record);
    }
    unsigned raygenStack(OptixProgramGroup g) {
        OptixStackSizes s{};
        context.optix()->accumulateStackSizes(g, &s);
        return s.cssRG;
    }
};

TEST(OptixPipeline, HitTableHasFiveRecordsPerMaterial) {
    for (uint32_t materials : {0u, 3u}) {
        PipelineSetUp s(0, materials);
        s.context.init(nullptr);
        ASSERT_EQ(s.context.status(), 1u);
        ASSERT_TRUE(s.context.sbt_valid());
        const OptixShaderBindingTable& t = s.context.sbt(vornOptix::kPathTracingSbt);
        const uint32_t m = materials ? materials : 1;
        EXPECT_EQ(t.hitgroupRecordCount, 5 * m);
        EXPECT_EQ(t.hitgroupRecordStrideInBytes, 48u);
        EXPECT_EQ(t.missRecordCount, 5u);
        EXPECT_EQ(t.missRecordStrideInBytes, 48u);
        const auto hits = s.records(t.hitgroupRecordBase, 5 * m);
        for (uint32_t material = 0; material < m; ++material)
            for (size_t slot = 0; slot < 5; ++slot) {
                const unsigned char* r = hits.data() + (5 * material + slot) * 48;
                uint32_t carried = ~0u;
                std::memcpy(&carried, r + 32, 4);
                EXPECT_EQ(carried, material);
                EXPECT_EQ(s.headerGroup(r), s.context.hit_group(slot)) << material << " " << slot;
            }
        const auto misses = s.records(t.missRecordBase, 5);
        for (size_t slot = 0; slot < 5; ++slot)
            EXPECT_EQ(s.headerGroup(misses.data() + slot * 48), s.context.miss_group(slot));
        const auto raygen = s.records(t.raygenRecord, 1);
        EXPECT_EQ(s.headerGroup(raygen.data()), s.context.raygen_group(0));
        EXPECT_EQ(t.exceptionRecord, 0u);
    }
}

TEST(OptixPipeline, ModesZeroAndTwoUseTheDummyPrograms) {
    for (int mode : {0, 2}) {
        PipelineSetUp s(mode);
        s.context.init(nullptr);
        ASSERT_EQ(s.context.status(), 1u);
        for (size_t slot : {2, 3, 4}) {
            ASSERT_NE(s.context.raygen_group(slot), nullptr);
            EXPECT_EQ(s.raygenStack(s.context.raygen_group(slot)), 0u);  // the dummy's note
        }
        EXPECT_EQ(s.raygenStack(s.context.raygen_group(0)), 96u);
        if (mode == 0) {
            EXPECT_EQ(s.context.sbt(vornOptix::kPassesSbt).raygenRecord, 0u);
            continue;
        }
        const OptixShaderBindingTable& base = s.context.sbt(vornOptix::kPathTracingSbt);
        const vornOptix::Sbt tables[] = {vornOptix::kPhotonSbt, vornOptix::kPassesSbt, vornOptix::kInfoSbt,
                                         vornOptix::kMultiPassSbt};
        const size_t slots[] = {1, 2, 3, 4};
        for (size_t i = 0; i < 4; ++i) {
            const OptixShaderBindingTable& t = s.context.sbt(tables[i]);
            EXPECT_EQ(t.missRecordBase, base.missRecordBase);
            EXPECT_EQ(t.hitgroupRecordBase, base.hitgroupRecordBase);
            EXPECT_EQ(t.hitgroupRecordCount, base.hitgroupRecordCount);
            EXPECT_EQ(t.callablesRecordBase, base.callablesRecordBase);
            const auto raygen = s.records(t.raygenRecord, 1);
            EXPECT_EQ(s.headerGroup(raygen.data()), s.context.raygen_group(slots[i]));
        }
    }
}

TEST(OptixPipeline, ModeOneCompilesThePassPrograms) {
    PipelineSetUp s(1);
    s.context.init(nullptr);
    ASSERT_EQ(s.context.status(), 1u);
    EXPECT_EQ(s.raygenStack(s.context.raygen_group(2)), 96u);
    EXPECT_EQ(s.raygenStack(s.context.raygen_group(4)), 96u);
    EXPECT_NE(s.context.sbt(vornOptix::kInfoSbt).raygenRecord, 0u);
}

TEST(OptixPipeline, StackSizesOfThePipeline) {
    PipelineSetUp s(0);
    vorn_test::MessageCapture capture;
    s.context.init(nullptr);
    ASSERT_NE(s.context.pipeline(), nullptr);
    unsigned stack[4] = {};
    ASSERT_TRUE(s.library.get<optixSimPipelineStack_t>("optixSimPipelineStack")(s.context.pipeline(), stack));
    // max(CH 48, MS 16) + RG 96 + 2 K (0) + AH 0 + IS 24 + the shadow and closest-hit groups' CH 48.
    EXPECT_EQ(stack[0], 0u);
    EXPECT_EQ(stack[1], 0u);
    EXPECT_EQ(stack[2], 216u);
    EXPECT_EQ(stack[3], 2u);
    EXPECT_EQ(capture.count("Create pipeline\n"), 1);
    EXPECT_EQ(capture.count("ok: init_pipeline()\n"), 1);
    EXPECT_EQ(capture.count("ok: init_sbt()\n"), 1);
}

TEST(OptixPipeline, LinkFailureIsLogged) {
    PipelineSetUp s(0);
    vorn_test::MessageCapture capture;
    s.library.fail("optixPipelineCreate", 1, OPTIX_ERROR_PIPELINE_LINK_ERROR);
    s.context.init(nullptr);
    EXPECT_EQ(capture.count("Pipeline create failed: link failure made for the test\n"), 1);
    EXPECT_EQ(s.context.pipeline(), nullptr);
    EXPECT_EQ(s.context.status(), 5u);
    EXPECT_FALSE(s.context.sbt_valid());
}

}  // namespace

namespace {

TEST(OptixPipeline, LaunchChecksParametersAndTables) {
    PipelineSetUp s(2);
    s.context.init(nullptr);
    ASSERT_EQ(s.context.status(), 1u);
    vornOptix_functions& f = *s.context.optix();
    vornGPU_buffer* params = s.context.buffer(vornOptix::kLaunchParameters);
    params->upload(&s.context.params(), sizeof(vornGPU_scene));
    const CUdeviceptr p = reinterpret_cast<CUdeviceptr>(params->data);
    auto photons = s.library.get<optixSimPhotonThreads_t>("optixSimPhotonThreads");
    const size_t before = photons();
    EXPECT_TRUE(f.launch(s.context.pipeline(), s.context.stream(), p, 952,
                         &s.context.sbt(vornOptix::kPhotonSbt), 8192, 1, 1));
    EXPECT_EQ(photons() - before, 8192u);
    EXPECT_TRUE(f.launch(s.context.pipeline(), s.context.stream(), p, 952,
                         &s.context.sbt(vornOptix::kPassesSbt), 4, 4, 1));

    vorn_test::MessageCapture capture;
    EXPECT_FALSE(f.launch(s.context.pipeline(), s.context.stream(), p, 951,
                          &s.context.sbt(vornOptix::kPathTracingSbt), 4, 4, 1));
    EXPECT_EQ(capture.count("Optix error: 7201 (Invalid launch parameter)\nDevice : Sim A\n"), 1);
    *s.context.status_word() = 1;
    OptixShaderBindingTable bad = s.context.sbt(vornOptix::kPathTracingSbt);
    bad.hitgroupRecordStrideInBytes = 32;
    EXPECT_FALSE(f.launch(s.context.pipeline(), s.context.stream(), p, 952, &bad, 4, 4, 1));
    *s.context.status_word() = 1;
}

}  // namespace

namespace {

class TwoMaterials : public vornGPU_materials {
public:
    TwoMaterials() {
        add(1, -1);
        add(2, -1);
    }
};

// The hit table follows the material table; the callables part is the program manager's (none
// yet: no records, stride 48).
TEST(OptixPipeline, TablesFollowTheMaterialTableAndProgramManager) {
    TwoMaterials table;
    PipelineSetUp s(0);
    s.context.set_materials(&table);
    s.context.init(nullptr);
    ASSERT_EQ(s.context.status(), 1u);
    const OptixShaderBindingTable& t = s.context.sbt(vornOptix::kPathTracingSbt);
    EXPECT_EQ(t.hitgroupRecordCount, 10u);
    EXPECT_EQ(t.callablesRecordBase, 0u);
    EXPECT_EQ(t.callablesRecordCount, 0u);
    EXPECT_EQ(t.callablesRecordStrideInBytes, 48u);
}

}  // namespace

namespace {

// The set-up makes the resource store over the context's program manager, asked at each use,
// and the exit forgets it.
class KnownPrograms final : public vornOptix_programs {
public:
    int find(const char* name) const override { return std::strcmp(name, "checker") == 0 ? 4 : -1; }
    int32_t program_kind(int32_t index) const override { return index == 4 ? 0 : 1; }
    bool is_texture_program(const char* name) const override { return std::strcmp(name, "checker") == 0; }
};

TEST(OptixPipeline, StoreAsksTheContextsProgramManager) {
    PipelineSetUp s(0);
    EXPECT_EQ(s.context.store(), nullptr);
    s.context.init(nullptr);
    ASSERT_NE(s.context.store(), nullptr);
    EXPECT_LT(s.context.store()->findProgram("checker"), 0);  // the context's own manager knows none
    KnownPrograms programs;
    s.context.set_programs(&programs);
    EXPECT_EQ(s.context.store()->findProgram("checker"), 4);
    EXPECT_EQ(s.context.store()->programKind(4), 0);
    EXPECT_EQ(s.context.store()->programKind(5), 1);
    EXPECT_TRUE(s.context.store()->isTextureProgram("checker"));
    EXPECT_FALSE(s.context.store()->compileProgram(nullptr, "checker", "text", 4, 1));
    s.context.store()->addRecord(3, "abcd", 4);
    s.context.exit(nullptr);
    EXPECT_EQ(s.context.store(), nullptr);
}

}  // namespace
