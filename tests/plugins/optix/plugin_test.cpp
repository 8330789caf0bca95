// The plug-in vornoptix.so through the real core: loaded by file name, its back end "optix"
// created by the scene's GPU render factory and set up on a small scene.
#include "vorn/plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu_multi_device.h"
#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "solmere_test_paths.h"
#include "vorn/gpu.h"
#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using optix_test::MB;

// The delivered plug-in, or the test build of it (which can be pointed at the simulated OptiX).
struct PluginSession {
    vorn_test::Session session;
    bool loaded = false;
    explicit PluginSession(bool testing, vornGPU_devices* list = nullptr)
        : session({"vornbsdf.so", "vornlens.so"}) {
        if (list) vorn_set_gpu_devices(session.scene(), list);
        const std::string folder = testing ? std::string(SOLMERE_BIN_DIR) + "/../test_bin/optix_plugin"
                                           : std::string(SOLMERE_BIN_DIR);
        vorn_set_program_folder(folder.c_str());
        loaded = session.render->load_plugin("vornoptix.so");
        vorn_set_program_folder(nullptr);
        if (testing) {
            void* handle = dlopen((folder + "/vornoptix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
            if (handle) {
                set_library =
                    reinterpret_cast<void (*)(const char*)>(dlsym(handle, "vorn_optix_test_set_library"));
                dlclose(handle);
            }
        }
    }
    ~PluginSession() {
        if (set_library) set_library(nullptr);
    }
    void (*set_library)(const char*) = nullptr;

    void scene() {
        vornScene_api& api = session.api();
        vorn_test::grey_plane(api);
        vorn_test::sky_and_camera_above(api);
    }
};

TEST(OptixPlugin, FactoryCreatesTheBackEndAndSetsItUp) {
    optix_test::SimDevices devices({{"Sim A", 1000 * MB}});
    optix_test::OptixSim library;
    PluginSession s(true);
    ASSERT_TRUE(s.loaded);
    ASSERT_NE(s.set_library, nullptr);
    s.set_library(optix_test::simLibraryPath().c_str());
    s.scene();

    vornGPU_render_factory* factory = vorn_get_gpu_render_factory(s.session.scene());
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(factory->installer("optix"), nullptr);
    EXPECT_EQ(factory->create(s.session.scene(), "cpu"), nullptr);
    vornGPU_render* backend = factory->create(s.session.scene(), "optix");
    ASSERT_NE(backend, nullptr);
    // The object the core holds is the single-device back end on device 0.
    auto* context = static_cast<vornOptix*>(backend);
    EXPECT_EQ(context->cuda_device(), 0);

    vorn_test::MessageCapture capture;
    backend->init(s.session.scene());
    EXPECT_EQ(backend->status(), 1u);
    EXPECT_EQ(capture.count("Initialized optix!\n"), 1);
    EXPECT_EQ(context->module_count(), 9u);
    // The nine pipeline modules and the one shader module of the plane's material.
    auto* shaders = static_cast<vornOptix_shaders*>(context->programs());  // the registry once set up
    ASSERT_NE(shaders, nullptr);
    EXPECT_EQ(shaders->modules().size(), 1u);
    EXPECT_EQ(library.count("optixModuleCreateFromPTX"), 10u);
    EXPECT_NE(context->pipeline(), nullptr);
    EXPECT_TRUE(context->sbt_valid());
    EXPECT_EQ(library.count("optixPipelineCreate"), 1u);

    // The launch block on the device is the host's.
    std::vector<unsigned char> device(952);
    ASSERT_EQ(cudaMemcpy(device.data(), context->buffer(vornOptix::kLaunchParameters)->data, device.size(),
                         cudaMemcpyDeviceToHost),
              cudaSuccess);
    EXPECT_EQ(std::memcmp(device.data(), &context->params(), device.size()), 0);

    // The shaders' interface is the context's while it is set up; extra material data goes to the
    // device under the material being converted, textures have handle 0.
    vornGPU_api* api = vorn_get_gpu_api(s.session.scene());
    ASSERT_EQ(api, &context->gpu_api());
    int32_t material = 7;
    api->set_material(s.session.scene(), &material);
    const float data[4] = {1, 2, 3, 4};
    EXPECT_EQ(api->material_record(s.session.scene(), nullptr, 16), 0u);
    const uint64_t address = api->material_record(s.session.scene(), data, sizeof(data));
    ASSERT_NE(address, 0u);
    float back[4] = {};
    ASSERT_EQ(cudaMemcpy(back, reinterpret_cast<void*>(address), sizeof(back), cudaMemcpyDeviceToHost),
              cudaSuccess);
    EXPECT_EQ(std::memcmp(back, data, sizeof(data)), 0);
    EXPECT_EQ(context->gpu_api().record_count(7), 1u);
    EXPECT_EQ(api->texture_by_name(s.session.scene(), "wood"), 0u);
    EXPECT_EQ(api->texture_by_index(s.session.scene(), 0), 0u);

    uint32_t freeMB = 0, totalMB = 0;
    backend->memory_info(&freeMB, &totalMB);
    EXPECT_EQ(totalMB, 1000u);
    // A second back end dropped without exit takes its interface back from the core.
    {
        vornGPU_render* other = factory->create(s.session.scene(), "optix");
        ASSERT_NE(other, nullptr);
        other->init(s.session.scene());
        EXPECT_EQ(vorn_get_gpu_api(s.session.scene()), &static_cast<vornOptix*>(other)->gpu_api());
        other->exit(s.session.scene());
        factory->destroy(other);
        EXPECT_EQ(vorn_get_gpu_api(s.session.scene()), nullptr);
        context->init(s.session.scene());  // publishes the first one's again
        ASSERT_EQ(vorn_get_gpu_api(s.session.scene()), &context->gpu_api());
    }

    cuda_sim::resetCallCounts();
    backend->exit(s.session.scene());
    EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 0u);
    EXPECT_EQ(vorn_get_gpu_api(s.session.scene()), nullptr);
    factory->destroy(backend);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

// A device list of the path tracer's kind with CUDA numbers per position.
class ListedDevices final : public vornGPU_devices {
public:
    explicit ListedDevices(std::vector<int> o) : ordinals(std::move(o)) {}
    int get_names(std::vector<std::string>& out) override {
        out.assign(ordinals.size(), "Sim");
        return count();
    }
    void set_enabled(unsigned, bool) override {}
    bool is_enabled(unsigned i) override { return i < ordinals.size(); }
    int device_ordinal(int i) override { return ordinals[static_cast<size_t>(i)]; }
    int count() override { return static_cast<int>(ordinals.size()); }
    bool take_changed() override { return false; }
    int primary_device() override { return 0; }
    void set_primary_device(int) override {}
    std::vector<int> ordinals;
};

TEST(OptixPlugin, InstallerFollowsTheListedDeviceCount) {
    optix_test::SimDevices devices({{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}});
    ListedDevices list({1});  // one listed device, CUDA device 1
    PluginSession s(true, &list);
    ASSERT_TRUE(s.loaded);
    vornScene* scene = s.session.scene();
    vornGPU_render_factory* factory = vorn_get_gpu_render_factory(scene);
    const vornInstaller* installer = factory->installer("optix");
    ASSERT_NE(installer, nullptr);
    EXPECT_EQ(installer->instance_size(), sizeof(vornOptix));
    vornGPU_render* single = factory->create(scene, "optix");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(static_cast<vornOptix*>(single)->cuda_device(), 1);
    EXPECT_EQ(static_cast<vornOptix*>(single)->group_leader(), -1);
    vornGPU_interop* interop = vorn_get_gpu_interop(scene);
    EXPECT_NE(interop, nullptr);

    // A second registration after the count changed: the next back end is the multi-device one,
    // the existing one keeps its kind.
    list.ordinals = {0, 1};
    void* handle = dlopen((std::string(SOLMERE_BIN_DIR) + "/../test_bin/optix_plugin/vornoptix.so").c_str(),
                          RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto entry = reinterpret_cast<void (*)(vornScene*)>(dlsym(handle, "vorn_initialize"));
    ASSERT_NE(entry, nullptr);
    entry(scene);
    dlclose(handle);
    EXPECT_EQ(installer->instance_size(), sizeof(vornOptix_multi));
    vornGPU_render* multi = factory->create(scene, "optix");
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(static_cast<vornOptix_multi*>(multi)->device_count(), 0u);
    EXPECT_EQ(static_cast<vornOptix_multi*>(multi)->region_mode(), 0);
    EXPECT_EQ(static_cast<vornOptix*>(single)->cuda_device(), 1);
    EXPECT_EQ(vorn_get_gpu_interop(scene), interop);  // the same object on every call
    factory->destroy(multi);
    factory->destroy(single);
    vorn_set_gpu_devices(scene, nullptr);
}

TEST(OptixPlugin, DeliveredPluginWithoutDriverFailsAtOnce) {
    PluginSession s(false);
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.set_library, nullptr);
    s.scene();
    vornGPU_render_factory* factory = vorn_get_gpu_render_factory(s.session.scene());
    vornGPU_render* backend = factory->create(s.session.scene(), "optix");
    ASSERT_NE(backend, nullptr);

    vorn_test::MessageCapture capture;
    backend->init(s.session.scene());
    EXPECT_EQ(backend->status(), 5u);
    EXPECT_EQ(capture.count("Optix error: 7804 (Library not found)\nDevice : unknown\n"), 1);
    EXPECT_EQ(capture.count("Could not initialize OptiX. Device not supported\n"), 1);
    EXPECT_EQ(capture.count("Failed initializing OptiX driver\n"), 1);
    cuda_sim::resetCallCounts();
    backend->exit(s.session.scene());
    EXPECT_EQ(cuda_sim::callCount("cudaDeviceReset"), 1u);
    factory->destroy(backend);
}

// The application's order: the path tracer first (it sets the device list), then the renderer.
TEST(OptixPlugin, AfterThePathTracerTheFactoryHoldsOptixAndFailsOnce) {
    vorn_test::Session session({"vornbsdf.so"});
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    const bool loaded =
        session.render->load_plugin("vorngpupt.so") && session.render->load_plugin("vornoptix.so");
    vorn_set_program_folder(nullptr);
    ASSERT_TRUE(loaded);
    vornScene* scene = session.scene();
    vornGPU_render_factory* factory = vorn_get_gpu_render_factory(scene);
    ASSERT_NE(factory->installer("optix"), nullptr);
    vornGPU_render* backend = factory->create(scene, "optix");
    ASSERT_NE(backend, nullptr);
    vorn_test::MessageCapture capture;
    backend->init(scene);
    EXPECT_NE(backend->status(), 1u);
    EXPECT_EQ(capture.count_containing("Cuda error: ") + capture.count_containing("Optix error: "), 1);
    backend->exit(scene);
    factory->destroy(backend);
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

TEST(OptixPlugin, SimulatedOptixWithoutDeviceFails) {
    optix_test::OptixSim library;
    PluginSession s(true);
    ASSERT_TRUE(s.loaded);
    ASSERT_NE(s.set_library, nullptr);
    s.set_library(optix_test::simLibraryPath().c_str());
    vornGPU_render* backend =
        vorn_get_gpu_render_factory(s.session.scene())->create(s.session.scene(), "optix");
    ASSERT_NE(backend, nullptr);
    vorn_test::MessageCapture capture;
    backend->init(s.session.scene());
    EXPECT_EQ(backend->status(), 5u);
    EXPECT_EQ(capture.count(
                  "Cuda error: cudaErrorNoDevice (no CUDA-capable device is detected)\nDevice : unknown\n"),
              1);
    EXPECT_EQ(capture.count("Failed initializing OptiX driver\n"), 1);
    backend->exit(s.session.scene());
    vorn_get_gpu_render_factory(s.session.scene())->destroy(backend);
}

// The set-up reads the core's settings, camera and lens into the launch block, for a lens of each
// kind the block knows and one it does not.
TEST(OptixPlugin, SetUpReadsSettingsCameraAndLens) {
    struct Case {
        const char* lens;
        uint32_t kind;
    } cases[] = {{nullptr, 0}, {"rtrt_dof_effect", 1}, {"lens_panorama_map", 2}, {"vorn_diffuse", 0}};
    for (const Case& c : cases) {
        optix_test::SimDevices devices({{"Sim A", 1000 * MB}});
        optix_test::OptixSim library;
        PluginSession s(true);
        ASSERT_TRUE(s.loaded);
        ASSERT_NE(s.set_library, nullptr);
        s.set_library(optix_test::simLibraryPath().c_str());
        vornScene_api& api = s.session.api();
        vorn_test::grey_plane(api);
        vornShader* lens = nullptr;
        if (c.lens) {
            api.shader_begin(0, c.lens);
            lens = api.shader_current();
            api.shader_end();
        }
        api.camera_begin("view");
        const vornVector pos{0, 0, 2}, dir{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &pos);
        api.parameter("direction", VORN_TYPE_VECTOR, &dir);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        if (lens) api.parameter("lens", VORN_TYPE_SHADER_REF, &lens);
        api.camera_end();

        // The scene's GPU settings and camera state, as the core keeps them.
        vorn_gpu_settings(s.session.scene())->value1 = 11;
        vorn_camera_state(s.session.scene())->vectors[0][2] = 4.5f;

        vornGPU_render_factory* factory = vorn_get_gpu_render_factory(s.session.scene());
        vornGPU_render* backend = factory->create(s.session.scene(), "optix");
        ASSERT_NE(backend, nullptr);
        auto* context = static_cast<vornOptix*>(backend);
        backend->init(s.session.scene());
        ASSERT_EQ(backend->status(), 1u) << (c.lens ? c.lens : "none");
        const vornGPU_scene& p = context->params();
        EXPECT_EQ(p.lens_kind, c.kind) << (c.lens ? c.lens : "none");
        EXPECT_FLOAT_EQ(p.camera_up[1], 1.0f);
        EXPECT_EQ(p.camera_vectors[8][2], 4.5f);  // V0 goes ninth
        EXPECT_FLOAT_EQ(p.camera_basis[2][2], -1.0f);

        // The settings record on the device, with the core's answers.
        ASSERT_EQ(p.settings, reinterpret_cast<uint64_t>(context->buffer(vornOptix::kRenderSettings)->data));
        vornGPU_render_settings record{};
        ASSERT_EQ(
            cudaMemcpy(&record, reinterpret_cast<void*>(p.settings), sizeof(record), cudaMemcpyDeviceToHost),
            cudaSuccess);
        EXPECT_EQ(record.mask, 0xffffu);
        EXPECT_EQ(record.value1, 11u);
        float eye[3] = {};
        ASSERT_TRUE(vorn_query(s.session.scene(), VORN_QUERY_EYE, eye));
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(record.eye[i], eye[i]);
        float hash[2] = {};
        ASSERT_TRUE(vorn_query(s.session.scene(), VORN_QUERY_HASH_SCALES, hash));
        EXPECT_FLOAT_EQ(record.inv_hash_scales[0], hash[0] > 0 ? 1.0f / (13.856406f * hash[0]) : 0.0f);
        EXPECT_EQ(record.scale, 1.0f);
        // The scene matrix, transposed, in the record and the block.
        vornMatrix m;
        ASSERT_EQ(vorn_info(s.session.scene(), VORN_INFO_CAMERA_MATRIX, &m), 1);
        double d[16];
        std::memcpy(d, &m, sizeof(d));
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(record.matrix[4 * r + k], static_cast<float>(d[4 * k + r]));
                EXPECT_FLOAT_EQ(p.camera_matrix[4 * r + k], static_cast<float>(d[4 * k + r]));
            }
        backend->exit(s.session.scene());
        factory->destroy(backend);
    }
}

}  // namespace
