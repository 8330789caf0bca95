// What tells the two builds of the back end apart, in one table: the renderer plug-in's (OptiX
// ABI 60) and the path tracer plug-in's (ABI 36). The same file runs in both test programs; each
// row holds the value this build has and what either build must have. The behaviour behind each
// row is tested where it is built (emitters, photons, shaders, texture cache, multi-device).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>

#include "gpu_emitters.h"
#include "gpu_environment.h"
#include "gpu_material_table.h"
#include "gpu_multi_device.h"
#include "gpu_photons.h"
#include "gpu_shaders.h"
#include "gpu_texture_cache.h"
#include "launch_parameters.h"
#include "optix_context.h"
#include "optix_functions.h"
#include "shader_names.h"

namespace {

constexpr bool kPathTracer = VORN_OPTIX_ABI == 36;

// Answers 1 from every operation, counting the calls that reach it.
class CountingApi final : public vornGPU_api {
public:
    int set_material(vornScene*, void*) override { return ++calls; }
    uint64_t texture_by_name(vornScene*, const char*) override { return uint64_t(++calls); }
    uint64_t texture_by_record(vornScene*, const void*) override { return uint64_t(++calls); }
    uint64_t material_record(vornScene*, const void*, size_t) override { return uint64_t(++calls); }
    uint64_t texture_by_index(vornScene*, int) override { return uint64_t(++calls); }
    int calls = 0;
};

double forwardedOperations() {
    CountingApi device;
    vornOptix_multi_api api;
    api.table = {&device};
    api.current = 0;
    int material = 3;
    const char bytes[4] = {};
    api.set_material(nullptr, &material);
    api.texture_by_name(nullptr, "oak.png");
    api.texture_by_record(nullptr, bytes);
    api.material_record(nullptr, bytes, sizeof bytes);
    api.texture_by_index(nullptr, 0);
    return device.calls;
}

// 1 when the back ends are driven through the path tracer's older 24-slot interface (with the
// GPU api object as an operation of its own), 0 for the core's interface.
constexpr double olderInterface() {
    static_assert(std::is_base_of_v<vorn::optix::RenderBackend, vornOptix_multi>);
    return std::is_same_v<vorn::optix::RenderBackend, vornGPU_render> ? 0 : 1;
}

TEST(BuildDifferences, OneTableForBothBuilds) {
    size_t rows = 0;
    vornOptix_shader_rows(&rows);
    size_t modules = 0;
    for (size_t i = 0; i < rows; ++i) modules += vornOptix_shader_rows(&rows)[i].kind >= 0;
    using F = vorn_optix::EmitterFieldOffsets;
    struct Case {
        const char* what;
        double actual, renderer, pathTracer;
    };
    const Case cases[] = {
        {"OptiX ABI", double(vorn_optix::kAbiVersion), 60, 36},
        {"OptiX function table bytes", double(sizeof(vorn_optix::FunctionTable)), sizeof(optix_abi::Table60),
         296},
        {"launch block bytes", double(vornOptix::kLaunchParametersBytes), 952, 928},
        {"frame block bytes", double(sizeof(vornGPU_environment)), 24976, 24968},
        {"emitter count at", double(F::count), 540, 532},
        {"IES table at", double(F::ies), 544, 536},
        {"mesh table at", double(F::mesh), 552, 544},
        {"emitter records at", double(F::records), 560, 552},
        {"emission samples at", double(F::samples), 568, 560},
        {"selected sample at", double(F::selected), 576, 568},
        {"emission sample count at", double(F::sample_count), 584, 576},
        {"shader modules", double(modules), 60, 57},
        {"painter part", double(VORN_OPTIX_PAINTER), 1, 0},
        {"photon statistics halved above", double(vornOptix_photons::kHalveAbove), 16000000.0, 67108864.0},
        {"older 24-operation interface", olderInterface(), 0, 1},
        {"forwarded api operations", forwardedOperations(), 5, 3},
        {"multi-device denoise step", double(vornOptix_multi::kDenoises), 1, 0},
        {"multi-device reset of failed devices", double(vornOptix_multi::kResetsFailedDevices), 1, 0},
        {"callable records allocated on every rebuild", double(vornOptix_shaders::kRenewsCallableRecords), 0,
         1},
        {"cut-away record of its own", double(vornGPU_materials::kCutawayRecord), 1, 0},
        {"material blocks kept by the loader", double(vornOptix_make_materials()->keepsRawData()), 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, kPathTracer ? c.pathTracer : c.renderer) << c.what;
}

}  // namespace
