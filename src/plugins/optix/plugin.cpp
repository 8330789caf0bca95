// Entry of the GPU renderer plug-in: the back end "optix" for one device, registered with the
// scene's GPU render factory.

#include <new>

#include "gpu_interop.h"
#include "optix_context.h"
#include "optix_denoiser.h"
#include "vorn/gpu.h"
#include "vorn/installer.h"
#include "vorn/plugin.h"

namespace vorn::optix {

namespace {

// Builds the single-device back end on CUDA device 0 with no peer group.
class Installer final : public vornInstaller {
public:
    size_t instance_size() const override { return sizeof(vornOptix); }
    void* construct(vornScene*, void* memory) const override {
        return static_cast<vornGPU_render*>(new (memory) vornOptix(0, -1));
    }
};

}  // namespace

void registerGpuRenderer(vornScene& scene) {
    static Installer installer;
    if (vornGPU_render_factory* factory = vorn_get_gpu_render_factory(&scene))
        factory->register_backend("optix", &installer);
}

}  // namespace vorn::optix

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    if (!scene) return;
    vorn::optix::registerGpuRenderer(*scene);
    vorn::optix::registerDenoiser(scene);
    vorn_set_gpu_interop(scene, &vornOptix_interop::instance());
}

#if defined(VORN_OPTIX_TEST_API)
// Test builds of the plug-in only: which OptiX library file to load (null: the driver's).
VORN_PLUGIN_EXPORT void vorn_optix_test_set_library(const char* path) { vorn_optix_test::setLibrary(path); }
#endif
