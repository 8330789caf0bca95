// The plug-in's entry on core scenes: service objects on every call, registration once per
// scene repository, the module "gpupt" and its installer.
#include <gtest/gtest.h>

#include "gpu_devices.h"
#include "gpu_info.h"
#include "gpu_interop.h"
#include "gpupt_test_support.h"
#include "illum_module.h"
#include "solmere_gpu_driver/gpu_driver.h"
#include "vorn/gpu.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/plugin.h"
#include "vorn/rt_api.h"
#include "vorn_test_support.h"

// Declared by hand with C linkage. The linker does not compare parameter types for such a name, so
// this line has to be kept equal to the definition.
extern "C" void vorn_initialize(vornScene* scene);

namespace {

using gpupt_test::SimDevices;

// Returns the pointer the plug-in left in the scene's repository. The handle is closed before the
// return, and the test only compares the address.
void* repositoryPointer(vornScene* scene) {
    vornRepository* r = vorn_repository_open(scene, "vornGPUPT");
    void* p = vorn_repository_get_pointer(r);
    vorn_repository_close(r);
    return p;
}

TEST(GpuptEntry, RegistersOncePerSceneAndSetsTheServiceObjectsEveryTime) {
    SimDevices devices({{"Turing", size_t(1) << 30, 7, 5}});
    vorn_test::Session session;
    vornScene* scene = session.scene();
    vorn_initialize(scene);
    vornGPU_devices* list = vorn_get_gpu_devices(scene);
    vornGPU_interop* interop = vorn_get_gpu_interop(scene);
    // The scene is given the plug-in's own shared objects, not copies, which is why both calls and
    // both scenes below must yield the same addresses.
    EXPECT_EQ(list, &vorn::gpupt::gpuDevices());
    EXPECT_EQ(interop, &vorn::gpupt::gpuInterop());
    EXPECT_EQ(repositoryPointer(scene), &vorn::gpupt::illumInstaller());
    vornIllum_api* module = vorn_find_illum_api(scene, "gpupt");
    vornImage_sampler* sampler = vorn_find_image_sampler(scene, "gpupt");
    ASSERT_NE(module, nullptr);
    ASSERT_NE(sampler, nullptr);
    EXPECT_STREQ(module->name(), "gpupt");
    EXPECT_STREQ(sampler->name(), "gpupt");

    // Disable the device; the next call marks the list for a fresh enumeration.
    list->set_enabled(0, false);
    EXPECT_FALSE(list->is_enabled(0));
    vorn_initialize(scene);
    EXPECT_EQ(vorn_get_gpu_devices(scene), list);
    EXPECT_EQ(vorn_get_gpu_interop(scene), interop);
    // is_enabled() is asked before take_changed(), so the device is back in its enabled state by
    // then, and the list still reports no change to act on.
    EXPECT_TRUE(list->is_enabled(0));
    EXPECT_FALSE(list->take_changed());
    EXPECT_EQ(vorn_find_illum_api(scene, "gpupt"), module);
    EXPECT_EQ(vorn_find_image_sampler(scene, "gpupt"), sampler);

    // A second scene has a repository of its own, so the module and sampler are registered again
    // there, while the device list and interop object are shared with the first.
    vorn_test::Session other;
    vorn_initialize(other.scene());
    EXPECT_EQ(vorn_get_gpu_devices(other.scene()), list);
    EXPECT_EQ(vorn_get_gpu_interop(other.scene()), interop);
    EXPECT_NE(vorn_find_image_sampler(other.scene(), "gpupt"), nullptr);

    // Both scenes offer the denoiser "optix" (the path tracer's build of it).
    for (vornScene* s : {scene, other.scene()}) {
        vornDenoiser* denoiser = vorn_create_denoiser(s, "optix");
        EXPECT_NE(denoiser, nullptr);
        vorn_destroy_denoiser(denoiser);
    }
}

TEST(GpuptEntry, ModuleStatusIsTheDriverCheckAndLightingIsTheBaseModules) {
    vorn_test::Session session;
    vornScene* scene = session.scene();
    vorn_initialize(scene);
    vornIllum_api* module = vorn_find_illum_api(scene, "gpupt");
    ASSERT_NE(module, nullptr);
    // Both outcomes of the driver's initialisation are scripted in turn. Status 0 means usable and
    // 1 means the driver did not initialise.
    for (bool initialises : {true, false}) {
        SimDevices devices({{"Turing", size_t(1) << 30, 7, 5}});
        gpu_driver::testing::Script script;
        script.initializes = initialises;
        gpu_driver::testing::script(script);
        EXPECT_EQ(module->get_status(*scene), vorn::gpupt::gpuInfo().validDeviceStatus());
        EXPECT_EQ(module->get_status(*scene), initialises ? 0 : 1);
        // The checks since script() are non-fatal, so a failed one cannot leave the scripted
        // driver in place for later tests.
        gpu_driver::testing::unscript();
    }
    // A plain base module runs the same calls next to the plug-in's. Each has its own option
    // value, so comparing a and b afterwards shows that both calls left them alike.
    vornIllum_api base;
    EXPECT_EQ(module->init(*scene), base.init(*scene));
    EXPECT_EQ(module->get_direct_sampler(), base.get_direct_sampler());
    vornIllum_val a = 3, b = 3;
    EXPECT_EQ(module->set_options(*scene, 0, a), base.set_options(*scene, 0, b));
    EXPECT_EQ(a, b);
    module->exit(*scene);
    base.exit(*scene);
}

TEST(GpuptEntry, InstallerBuildsTheModuleInCoreMemory) {
    const vorn::gpupt::IllumInstaller& installer = vorn::gpupt::illumInstaller();
    EXPECT_EQ(installer.instance_size(), sizeof(vorn::gpupt::IllumModule));
    // The installer constructs in storage it is handed, so the buffer needs the module's full size
    // and a fitting alignment.
    alignas(16) unsigned char memory[sizeof(vorn::gpupt::IllumModule)];
    auto* module = static_cast<vornIllum_api*>(installer.construct(nullptr, memory));
    // The base pointer must equal the start of the buffer, which shows that the module was built
    // in place and that its base lies at offset 0.
    ASSERT_EQ(static_cast<void*>(module), static_cast<void*>(memory));
    EXPECT_STREQ(module->name(), "gpupt");
    // The object lives in a stack buffer, so only its destructor is run. A delete would hand stack
    // memory to the heap.
    module->~vornIllum_api();
}

}  // namespace
