/*
 * Chooses the renderer for the scene's device list and holds the two conversions that the
 * single-device and multi-device renderers share. Before a pass, a renderer has the sampler's
 * change record translated into the back end's change flags and lists. After the passes, the back
 * end's image is brought into the sampler's output block, through a scratch image if the pixel
 * strides differ. In test builds a replacement factory can answer in place of the device choice.
 */
#include "renderer_creation.h"

#include <algorithm>
#include <new>
#include <vector>

#include "single_device_renderer.h"
#include "solmere_cuda/cuda_api.h"
#include "vorn/gpu.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"

namespace vorn::gpupt {

#if defined(VORN_GPUPT_TEST_API)
namespace {
// While this is null, the real creation runs.
GpuRenderer* (*t_factory)(vornScene&, void*) = nullptr;
void* t_context = nullptr;
}  // namespace

void setRendererFactoryForTesting(GpuRenderer* (*factory)(vornScene& scene, void* context), void* context) {
    t_factory = factory;
    t_context = context;
}
#endif

// Only sets flags and adds entries, so whatever the target already holds stays pending. The caller
// empties the sampler's record after the pass, not here.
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
    // A new time counts as a change of all materials, so motion blur brings this with every pass.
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

void writeOutputBlock(vornScene* scene, OutputBlock& holder, const std::function<void(void*)>& read) {
    vornImage_block* block = holder.block;
    if (!block || holder.channels <= 0) return;
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    // Four floats a pixel are assumed when the settings are absent or give no positive count.
    const int channels = gpu && gpu->output_channels > 0 ? gpu->output_channels : 4;
    // With equal strides the block can take the image directly.
    if (channels == holder.channels) {
        read(block);
        return;
    }
    const size_t pixels =
        static_cast<size_t>(std::max(block->width, 0)) * static_cast<size_t>(std::max(block->height, 0));
    const size_t header = sizeof(vornGPU_image_header) / sizeof(float);
    // The scratch image starts with the block's origin and size, as the block itself does when it
    // is read into directly.
    std::vector<float> image(header + pixels * static_cast<size_t>(channels), 0.0f);
    *reinterpret_cast<vornGPU_image_header*>(image.data()) = {block->x, block->y, block->width,
                                                              block->height};
    read(image.data());
    const size_t copied = static_cast<size_t>(std::min(channels, holder.channels));
    const size_t stride = static_cast<size_t>(holder.channels);
    float* out = block->pixels();
    for (size_t i = 0; i < pixels; ++i) {
        const float* from = image.data() + header + i * static_cast<size_t>(channels);
        std::copy(from, from + copied, out + i * stride);
        // With 4 channels read and a stride of 7, pixel 2 fills floats 14 to 17 and clears 18 to
        // 20. If the image has more channels than the block, the surplus is dropped and nothing is
        // cleared.
        std::fill(out + i * stride + copied, out + (i + 1) * stride, 0.0f);
    }
}

// The result can also be null when memory runs out, since both allocations are nothrow; the
// sampler then gives up the image.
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
        // A negative ordinal falls back to device 0.
        return new (std::nothrow) SingleDeviceRenderer(ordinal < 0 ? 0 : ordinal);
    }
    // Several devices: the multi-device back end, which reads the enabled flags at its init.
    return new (std::nothrow) MultiDeviceRenderer();
}

}  // namespace vorn::gpupt
