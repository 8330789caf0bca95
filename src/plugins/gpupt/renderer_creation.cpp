#include "renderer_creation.h"

#include <new>

#include "single_device_renderer.h"

#include "solmere_cuda/cuda_api.h"
#include "vorn/gpu.h"
#include "vorn/messages.h"

namespace vorn::gpupt {

#if defined(VORN_GPUPT_TEST_API)
namespace {
GpuRenderer* (*t_factory)(vornScene&, void*) = nullptr;
void* t_context = nullptr;
}  // namespace

void setRendererFactoryForTesting(GpuRenderer* (*factory)(vornScene& scene, void* context), void* context) {
    t_factory = factory;
    t_context = context;
}
#endif

GpuRenderer* createGpuRenderer(vornScene& scene) {
#if defined(VORN_GPUPT_TEST_API)
    if (t_factory) return t_factory(scene, t_context);
#endif
    cudaFree(nullptr);  // the runtime and a context exist from here on
    vornGPU_devices* devices = vorn_get_gpu_devices(&scene);
    const int count = devices ? devices->count() : 0;
    if (count <= 0) {
        vorn_important("No valid GPU found\n");
        return nullptr;
    }
    if (count == 1) {
        // The listed device's own CUDA number: the list may leave out a device of too low a
        // compute capability in front of it.
        const int ordinal = devices->device_ordinal(0);
        return new (std::nothrow) SingleDeviceRenderer(ordinal < 0 ? 0 : ordinal);
    }
    // The multi-device back end of this plug-in's build is not part of it yet.
    vorn_critical("No multi-device GPU render back end in this build of the GPU path tracer\n");
    return nullptr;
}

}  // namespace vorn::gpupt
