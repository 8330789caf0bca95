// Entry of the GPU renderer plug-in: the back end "optix" registered with the scene's GPU render
// factory (one device, or every enabled device of the device list together), the plug-in's
// OpenGL interop and its denoiser.

#include "vorn/plugin.h"

#include <new>

#include "gpu_interop.h"
#include "gpu_multi_device.h"
#include "optix_context.h"
#include "optix_denoiser.h"
#include "vorn/gpu.h"
#include "vorn/installer.h"

namespace vorn::optix {

namespace {

// Builds the multi-device back end when the device list held more than one device at the last
// registration, else the single-device back end on the listed device (CUDA device 0 without a
// list). A back end already built keeps its kind.
class vornOptix_installer final : public vornInstaller {
public:
    size_t instance_size() const override {
        return multi_device ? sizeof(vornOptix_multi) : sizeof(vornOptix);
    }
    void* construct(vornScene*, void* memory) const override {
        if (multi_device) return static_cast<vornGPU_render*>(new (memory) vornOptix_multi());
        return static_cast<vornGPU_render*>(new (memory) vornOptix(device, -1));
    }

    bool multi_device = false;
    int device = 0;
};

vornOptix_installer& installer() {
    static vornOptix_installer instance;
    return instance;
}

}  // namespace

void registerGpuRenderer(vornScene& scene) {
    vornOptix_installer& backEnds = installer();
    // A missing list counts as no device.
    vornGPU_devices* devices = vorn_get_gpu_devices(&scene);
    const int count = devices ? devices->count() : 0;
    backEnds.multi_device = count > 1;
    // The single device by its CUDA number (the list may leave devices out).
    backEnds.device = count == 1 ? devices->device_ordinal(0) : 0;
    if (backEnds.device < 0) backEnds.device = 0;
    if (vornGPU_render_factory* factory = vorn_get_gpu_render_factory(&scene))
        factory->register_backend("optix", &backEnds);
    vorn_set_gpu_interop(&scene, &vornOptix_interop::instance());
}

}  // namespace vorn::optix

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    if (!scene) return;
    vorn::optix::registerGpuRenderer(*scene);
    vorn::optix::registerDenoiser(scene);
}

#if defined(VORN_OPTIX_TEST_API)
// Test builds of the plug-in only: which OptiX library file to load (null: the driver's).
VORN_PLUGIN_EXPORT void vorn_optix_test_set_library(const char* path) {
    vorn_optix_test::setLibrary(path);
}
#endif
