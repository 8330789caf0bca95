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

void SingleDeviceRenderer::translate(const SceneUpdate& update, vornGPU_changes& changes) {
    changes.changed = 1;
    if (update.full_refresh()) {
        changes.geometry = 1;
        changes.materials_all = 1;
        changes.settings_a = 1;
        changes.instances = 1;
        changes.lights = 1;
        changes.environment |= SceneUpdate::kEnvironmentReload;
    }
    if (update.camera_changed_flag()) changes.settings_a = 1;
    if (update.view_changed()) changes.settings_b = 1;
    if (update.time_changed_flag()) changes.materials_all = 1;
    if (update.region_changed()) changes.region = 1;
    changes.environment |= update.scene_flags();
    // An object's change is taken as a change of everything it carries.
    for (const auto& [id, bits] : update.object_changes())
        if (bits)
            changes.add_item(static_cast<int32_t>(id),
                             VORN_GPU_ITEM_TRANSFORM | VORN_GPU_ITEM_MATERIALS | VORN_GPU_ITEM_GEOMETRY);
    for (uint32_t id : update.changed_materials()) changes.add_material(static_cast<int32_t>(id));
    for (const std::string& name : update.changed_names()) changes.add_texture(name);
}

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
    // Several devices: the multi-device back end, which reads the enabled flags at its init.
    return new (std::nothrow) MultiDeviceRenderer();
}

}  // namespace vorn::gpupt
