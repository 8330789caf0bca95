// The per-device context's set-up and tear-down on simulated devices and the simulated OptiX.
#include "optix_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "optix_sim_library.h"
#include "sim_devices.h"
#include "test_rt_api.h"
#include "vorn/material.h"
#include "vorn/rt_api.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;
using optix_test::SimDevices;

struct SimOptix {
    SimOptix() { vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str()); }
    ~SimOptix() { vorn_optix_test::setLibrary(nullptr); }
};

// An RT API that names the OptiX disk-cache folder (settings kind 84).
class CacheFolderApi : public vorn_test::NullRtApi {
public:
    bool settings_get(vornRT_settings* block, unsigned kind) override {
        if (kind != 84) return false;
        block->value.p = const_cast<char*>("/tmp/optix-cache");
        return true;
    }
};

TEST(OptixContext, InitOfAnEmptySceneEndsReady) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    optix_test::OptixSim library;
    vorn_test::MessageCapture capture;
    vornOptix context(0, -1);
    context.init(nullptr);
    EXPECT_EQ(context.status(), 1u);
    EXPECT_EQ(capture.count("vornOptix::init(), memory 0 MB / 1000 MB\n"), 1);
    EXPECT_EQ(capture.count("Initialized optix!\n"), 1);
    EXPECT_EQ(capture.count("ok: init_optix()\n"), 1);
    EXPECT_EQ(capture.count_containing("GPU: [0] Setup time "), 1);
    EXPECT_EQ(capture.count_containing("s. GPU memory used 0 MB\n"), 1);
    ASSERT_NE(context.device_context(), nullptr);
    EXPECT_EQ(context.buffer(vornOptix::kLaunchParameters)->size, 952u);
    EXPECT_EQ(context.buffer(vornOptix::kRenderSettings)->size, 180u);
    EXPECT_EQ(context.buffer(vornOptix::kConstantTables)->size, 8448u);

    // OptiX log lines.
    library.get<optixSimLog_t>("optixSimLog")(context.device_context(), 3, "DISKCACHE", "Opened");
    EXPECT_EQ(capture.count("Optix log: [ 3][   DISKCACHE]: Opened\n"), 1);

    // An OptiX failure once the word is 2 or more prints nothing and keeps the word.
    *context.status_word() = 3;
    const size_t before = capture.messages().size();
    EXPECT_FALSE(checkOptix(context.status_word(), OPTIX_ERROR_LAUNCH_FAILURE));
    EXPECT_EQ(*context.status_word(), 3u);
    EXPECT_EQ(capture.messages().size(), before);
    *context.status_word() = 1;

    cuda_sim::resetCallCounts();
    context.exit(nullptr);
    EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 0u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    EXPECT_EQ(capture.count("vornOptix::exit()\n"), 1);
}

TEST(OptixContext, CacheFolderReachesOptix) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    optix_test::OptixSim library;
    vorn_test::Session session;
    CacheFolderApi api;
    vorn_set_rt_api(session.scene(), &api);
    {
        vornOptix context(0, -1);
        context.init(session.scene());
        EXPECT_EQ(context.status(), 1u);
        EXPECT_STREQ(library.get<optixSimCacheLocation_t>("optixSimCacheLocation")(context.device_context()),
                     "/tmp/optix-cache");
        context.exit(session.scene());
    }
    vorn_set_rt_api(session.scene(), nullptr);
}

TEST(OptixContext, WithoutTheOptixLibrary) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::MessageCapture capture;
    vornOptix context(0, -1);
    context.init(nullptr);
    EXPECT_EQ(context.status(), 5u);
    EXPECT_EQ(capture.count("Optix error: 7804 (Library not found)\nDevice : Sim A\n"), 1);
    EXPECT_EQ(capture.count("Could not initialize OptiX. Device not supported\n"), 1);
    EXPECT_EQ(capture.count("Failed initializing OptiX driver\n"), 1);
    cuda_sim::resetCallCounts();
    context.exit(nullptr);
    EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 1u);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(OptixContext, WithoutADevice) {
    cuda_sim::reset();
    SimOptix sim;
    vorn_test::MessageCapture capture;
    vornOptix context(0, -1);
    context.init(nullptr);
    EXPECT_EQ(context.status(), 5u);
    EXPECT_EQ(capture.count_containing("Cuda error: "), 1);
    EXPECT_EQ(capture.count(
                  "Cuda error: cudaErrorNoDevice (no CUDA-capable device is detected)\nDevice : unknown\n"),
              1);
    EXPECT_EQ(capture.count("Failed initializing OptiX driver\n"), 1);
    context.exit(nullptr);
}

TEST(OptixContext, InjectedFailuresLeaveAFailedWord) {
    const struct {
        const char* function;
        cudaError_t error;
        vornGPU_status word;
    } cases[] = {
        {"cudaStreamCreate", cudaErrorInvalidValue, 5},
        {"cudaEventCreateWithFlags", cudaErrorMemoryAllocation, 3},
        {"cuCtxGetCurrent", cudaErrorInvalidValue, 5},
    };
    for (auto& c : cases) {
        SimDevices devices({{"Sim A", 1000 * MB}});
        SimOptix sim;
        vorn_test::MessageCapture capture;
        cuda_sim::failCall(c.function, 1, c.error);
        vornOptix context(0, -1);
        context.init(nullptr);
        EXPECT_EQ(context.status(), c.word) << c.function;
        EXPECT_EQ(capture.count("Failed initializing OptiX driver\n"), 1) << c.function;
        cuda_sim::resetCallCounts();
        context.exit(nullptr);
        EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 1u);
    }
}

TEST(OptixContext, MemoryInfoInMegabytes) {
    SimDevices devices({{"Sim A", 8192 * MB}});
    void* used = nullptr;
    ASSERT_EQ(cudaMalloc(&used, 2048 * MB), cudaSuccess);
    vornOptix context(0, -1);
    uint32_t freeMB = 0, totalMB = 0;
    context.memory_info(&freeMB, &totalMB);
    EXPECT_EQ(freeMB, 6144u);
    EXPECT_EQ(totalMB, 8192u);
    cudaFree(used);
}

}  // namespace

namespace {

// Stack sizes recorded by shader name, over a material table the test lays out.
class RecordedPrograms : public vornOptix_programs {
public:
    OptixStackSizes stack_sizes(const char* name) const override {
        OptixStackSizes s{};
        if (name && std::string(name) == "vorn_plastic") s.dssDC = 16, s.cssCC = 8;
        if (name && std::string(name) == "glass_program") s.dssDC = 100, s.cssCC = 1000;
        return s;
    }
};
// Entries of the material table: id, medium record and medium program name.
struct Entry {
    uint32_t id;
    uint64_t medium;
    const char* program;
};
class Table : public vornGPU_materials {
public:
    explicit Table(const std::vector<Entry>& list) {
        // An id listed twice gets a slot of its own each time, as the computation may meet.
        for (const Entry& e : list) entries_.push_back({e.id, e.medium, e.program ? e.program : ""});
    }
};

TEST(OptixContext, CallableStackSizesOverTheScenesMaterials) {
    vorn_test::Session session({"vornbsdf.so"});
    ASSERT_TRUE(session.loaded);
    vorn_test::grey_plane(session.api());
    vornMaterial* plane = vorn_material_find(session.scene(), "plane");
    ASSERT_NE(plane, nullptr);
    const uint32_t id = static_cast<uint32_t>(plane->id);
    struct Case {
        std::vector<Entry> entries;
        unsigned direct, depth;
    } cases[] = {
        {{}, 0, 0},
        {{{id, 0, nullptr}}, 16, 8},                     // the surface shader's own sizes
        {{{id, 0x1000, "glass_program"}}, 116, 8},       // plus the record program's direct size
        {{{id + 1000, 0x1000, "glass_program"}}, 0, 0},  // a material the scene lacks is skipped
        {{{id, 0, nullptr}, {id, 0x1000, "glass_program"}}, 116, 8},
    };
    RecordedPrograms programs;
    for (const Case& c : cases) {
        Table table(c.entries);
        vornOptix context(0, -1);
        context.set_programs(&programs);
        context.set_materials(&table);
        unsigned direct = 1, depth = 1;
        context.callable_stack_sizes(session.scene(), &direct, &depth);
        EXPECT_EQ(direct, c.direct) << c.entries.size();
        EXPECT_EQ(depth, c.depth) << c.entries.size();
    }
    // The context's own managers: no programs, no materials.
    vornOptix context(0, -1);
    EXPECT_EQ(context.programs()->find("vorn_plastic"), -1);
    unsigned direct = 1, depth = 1;
    context.callable_stack_sizes(session.scene(), &direct, &depth);
    EXPECT_EQ(direct, 0u);
    EXPECT_EQ(depth, 0u);
}

}  // namespace

namespace {

// An RT API with a real-time region (settings kind 36).
class RegionApi : public vorn_test::NullRtApi {
public:
    bool settings_get(vornRT_settings* block, unsigned kind) override {
        if (kind != 36) return false;
        auto* bytes = reinterpret_cast<unsigned char*>(block);
        const int32_t v[4] = {10, 20, 30, 40};  // first and last column, first and last row
        std::memcpy(bytes + 40, v, sizeof(v));
        bytes[56] = 1;
        return true;
    }
};

TEST(OptixContext, ModeZeroTakesTheRealtimeRegionUnflipped) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    SimOptix sim;
    optix_test::OptixSim library;
    vorn_test::Session session;
    RegionApi api;
    vorn_set_rt_api(session.scene(), &api);
    for (int mode : {0, 2}) {
        vornOptix context(0, -1);
        context.set_render_mode(mode);
        context.init(session.scene());
        ASSERT_EQ(context.status(), 1u);
        const vornGPU_scene& p = context.params();
        if (mode == 0) {
            EXPECT_EQ(p.region_x[0], 10);
            EXPECT_EQ(p.region_x[1], 20);
            EXPECT_EQ(p.region_y[0], 30);
            EXPECT_EQ(p.region_y[1], 40);
            EXPECT_EQ(p.region_enabled, 1);
        } else {
            EXPECT_EQ(p.region_x[0], -1);  // other modes take their regions elsewhere
            EXPECT_EQ(p.region_enabled, 0);
        }
        context.exit(session.scene());
    }
    vorn_set_rt_api(session.scene(), nullptr);
}

}  // namespace
