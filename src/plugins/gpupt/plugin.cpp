// Entry of the GPU path tracer plug-in: hands the scene the process-wide GPU device list and
// interop object on every call and registers the module "gpupt", its image sampler and the
// denoiser once per scene repository "vornGPUPT".
#include "vorn/plugin.h"

#include "gpu_devices.h"
#include "gpu_info.h"
#include "gpu_interop.h"
#include "illum_module.h"
#include "image_sampler.h"
#include "optix_denoiser.h"
#include "vorn/gpu.h"
#include "vorn/rt_api.h"

#if defined(VORN_GPUPT_TEST_API)
#include "optix_functions.h"
#include "solmere_gpu_driver/gpu_driver.h"
#endif

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    if (!scene) return;
    vorn::gpupt::GpuDevices& devices = vorn::gpupt::gpuDevices();
    devices.clear_enumerated();
    vorn_set_gpu_devices(scene, &devices);
    vorn_set_gpu_interop(scene, &vorn::gpupt::gpuInterop());
    vornRepository* repository = vorn_repository_open(scene, "vornGPUPT");
    if (!vorn_repository_get_pointer(repository)) {
        vorn::gpupt::IllumInstaller& installer = vorn::gpupt::illumInstaller();
        vorn_register_dso_installer(scene, &installer);
        vorn::gpupt::registerImageSampler(scene);
        vorn::optix::registerDenoiser(scene);
        vorn_repository_set_pointer(repository, &installer);
    }
    vorn_repository_close(repository);
}

VORN_PLUGIN_EXPORT vornGPU_info* vorn_gpu_info() {
    return &vorn::gpupt::gpuInfo();
}

#if defined(VORN_GPUPT_TEST_API)
// Test builds of the plug-in only: which OptiX library file its back end loads (null: the
// driver's), and a scripted display driver of that version text (null: the real library again).
VORN_PLUGIN_EXPORT void vorn_optix_test_set_library(const char* path) {
    vorn_optix_test::setLibrary(path);
}

VORN_PLUGIN_EXPORT void vorn_gpupt_test_script_driver(const char* version) {
    if (!version) {
        gpu_driver::testing::unscript();
        return;
    }
    gpu_driver::testing::Script script;
    script.versionText = version;
    gpu_driver::testing::script(script);
}
#endif
