#pragma once
// The path tracer's renderer on one CUDA device: the back end's per-device context of this
// plug-in's build, driven through the plug-in's 24-operation renderer interface.

#include <functional>
#include <memory>

#include "gpu_multi_device.h"
#include "image_sampler.h"
#include "optix_context.h"
#include "renderer_creation.h"
#include "scene_update.h"

namespace vorn::gpupt {

// Writes the renderer's image into the block of the sampler's holder through `read` (a back end's
// read_frame_image, whose images have the GPU settings' channel count a pixel). A block of another
// pixel stride (the core's output blocks have at least seven floats a pixel) receives the image
// through a scratch image, its further channels cleared.
void writeOutputBlock(vornScene* scene, OutputBlock& holder, const std::function<void(void*)>& read);

class SingleDeviceRenderer final : public GpuRenderer {
public:
    // A context on CUDA device `device`, leading no group.
    explicit SingleDeviceRenderer(int device) : context_(device, -1) {
        context_.set_scene_changes(&changes_);
    }

    // The context's set-up forgets any change record: it gets this one back afterwards.
    void init(vornScene* scene) override {
        context_.init(scene);
        context_.set_scene_changes(&changes_);
    }
    void compile_pass_programs(vornScene* scene) override { context_.compile_pass_programs(scene); }
    void exit(vornScene* scene) override { context_.exit(scene); }
    // Each pass first brings the sampler's record over into the context's change record; the
    // record is empty again once the pass is rendered (this renderer is its only device).
    void render(vornScene* scene, int pass, int firstRow, int endRow) override {
        take_changes();
        context_.render(scene, pass, firstRow, endRow);
        if (update_) update_->reset();
    }
    void resize(vornScene* scene, int width, int height) override { context_.resize(scene, width, height); }
    void read_frame(vornScene* scene, float* host) override { context_.read_frame(scene, host); }
    float* read_frame_array(vornScene* scene, int* rows, int* columns) override {
        return context_.read_frame_array(scene, rows, columns);
    }
    void release_array(float* array) override { context_.release_array(array); }
    // The sampler hands over its output block holder; the context writes the block inside it.
    void read_frame_image(vornScene* scene, void* holder) override {
        if (holder)
            writeOutputBlock(scene, *static_cast<OutputBlock*>(holder),
                             [&](void* image) { context_.read_frame_image(scene, image); });
    }
    void read_frame_region(vornScene* scene, float* host) override {
        context_.read_frame_region(scene, host);
    }
    // The sampler's scene-update record (a vorn::gpupt::SceneUpdate).
    void set_scene_changes(void* changes) override { update_ = static_cast<SceneUpdate*>(changes); }
    void memory_info(uint32_t* freeMB, uint32_t* totalMB) override { context_.memory_info(freeMB, totalMB); }
    void release_pass_buffers() override { context_.release_pass_buffers(); }
    void wait_frame() override { context_.wait_frame(); }
    vornGPU_api* gpu_api() override { return &context_.gpu_api(); }
    vornGPU_status_word status() const override { return context_.status(); }
    void set_render_mode(int32_t mode) override { context_.set_render_mode(mode); }
    void set_output_target(int32_t target) override { context_.set_output_target(target); }
    int32_t output_target() const override { return context_.output_target(); }
    void* output_buffer() const override { return context_.output_buffer(); }
    void* albedo_buffer() const override { return context_.albedo_buffer(); }
    float* download_albedo() override { return const_cast<float*>(context_.host_albedo()); }
    float* download_normal() override { return const_cast<float*>(context_.host_normal()); }

    vornOptix& context() { return context_; }
    const vornGPU_changes& changes() const { return changes_; }

    // The sampler's record in the context's terms.
    static void translate(const SceneUpdate& update, vornGPU_changes& changes);

private:
    void take_changes() {
        if (update_ && update_->changed()) translate(*update_, changes_);
    }

    vornGPU_changes changes_;
    SceneUpdate* update_ = nullptr;
    vornOptix context_;
};

// The path tracer's renderer on several devices: the multi-device back end, whose device
// contexts read the same change record, brought over from the sampler's record before each pass.
class MultiDeviceRenderer final : public vornOptix_multi {
public:
    MultiDeviceRenderer() { vornOptix_multi::set_scene_changes(&changes_); }
    // The device contexts are made and set up by init, which leaves them without a record.
    void init(vornScene* scene) override {
        vornOptix_multi::init(scene);
        vornOptix_multi::set_scene_changes(&changes_);
    }
    void set_scene_changes(void* changes) override { update_ = static_cast<SceneUpdate*>(changes); }
    void render(vornScene* scene, int pass, int firstRow, int endRow) override {
        if (update_ && update_->changed()) SingleDeviceRenderer::translate(*update_, changes_);
        vornOptix_multi::render(scene, pass, firstRow, endRow);
        if (update_) update_->reset();
    }
    // The sampler's output block holder, as for one device.
    void read_frame_image(vornScene* scene, void* holder) override {
        if (holder)
            writeOutputBlock(scene, *static_cast<OutputBlock*>(holder),
                             [&](void* image) { vornOptix_multi::read_frame_image(scene, image); });
    }
    const vornGPU_changes& changes() const { return changes_; }

private:
    vornGPU_changes changes_;
    SceneUpdate* update_ = nullptr;
};

}  // namespace vorn::gpupt
