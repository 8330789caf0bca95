// The frame loop of a context: frame set-up, scene updates, the launches of one sample, resize and
// the small synchronisation and timing operations around them.

#include <cstring>
#include <set>
#include <string>

#include "optix_context.h"
#include "vorn/bake.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/progress.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

int32_t vornOptix::width_for(int32_t mode) const {
    switch (mode) {
        case 0:
            return frame_[0];
        case 1:
            return frame_[2] < 0 ? frame_[0] : frame_[4] - frame_[2];
        case 2:
            return frame_[4] - frame_[2];
        default:
            return -1;
    }
}

int32_t vornOptix::height_for(int32_t mode) const {
    switch (mode) {
        case 0:
            return frame_[1];
        case 1:
            return frame_[3] < 0 ? frame_[1] : frame_[5] - frame_[3];
        case 2:
            return frame_[5] - frame_[3];
        default:
            return -1;
    }
}

int64_t vornOptix::pixel_count(int32_t mode) const {
    if (mode < 0 || mode > 2) return 1;
    return static_cast<int64_t>(width_for(mode)) * height_for(mode);
}

void vornOptix::wait_frame() {
    if (frame_end_) checkCuda(&status_, cudaEventSynchronize(frame_end_));
}

void vornOptix::synchronize() {
    if (!sync_event_) return;
    checkCuda(&status_, cudaEventRecord(sync_event_, stream_));
    checkCuda(&status_, cudaEventSynchronize(sync_event_));
}

void vornOptix::wait_readback() {
    if (readback_event_) checkCuda(&status_, cudaEventSynchronize(readback_event_));
}

float vornOptix::frame_time() {
    float ms = 0.0f;
    if (!frame_start_ || !frame_end_ || cudaEventElapsedTime(&ms, frame_start_, frame_end_) != cudaSuccess)
        return -1.0f;
    return ms;
}

void vornOptix::update_stack_size(vornScene* scene) {
    // The pipeline is linked again with the stack sizes of the current programs.
    if (pipeline_) create_pipeline(scene);
}

void vornOptix::refresh_instances(vornScene* scene) {
    if (instances_) instances_->update_transforms(scene, params_);
    if (!vornGPU_failed(&status_) && buffers_[kLaunchParameters]->data)
        checkCuda(&status_, cudaMemcpyAsync(buffers_[kLaunchParameters]->data, &params_, sizeof(params_),
                                            cudaMemcpyHostToDevice, stream_));
}

void vornOptix::upload_frame_rows(vornScene*, const float* colour, const float* albedo, const float* normal,
                                  int firstRow, int endRow) {
    if (endRow <= firstRow) return;
    const uint64_t n = static_cast<uint64_t>(width_for(render_mode_) < 0 ? 0 : width_for(render_mode_));
    const uint64_t pixels = static_cast<uint64_t>(endRow - firstRow) * n;
    const uint64_t first = static_cast<uint64_t>(firstRow) * n;
    auto copy = [&](vornGPU_buffer& b, const float* host, uint64_t perPixel, uint64_t floats) {
        if (vornGPU_failed(&status_) || !host || !b.data) return;
        // A buffer smaller than the rows would be written past its end.
        const uint64_t bytes = std::min<uint64_t>(pixels * perPixel, b.size);
        checkCuda(&status_,
                  cudaMemcpyAsync(b.data, host + first * floats, bytes, cudaMemcpyHostToDevice, stream_));
    };
    copy(*buffers_[kAccumulation], colour, 16, 4);
    if (render_mode_ == 0) {
        copy(*buffers_[kAlbedo], albedo, 16, 4);
        copy(*buffers_[kNormal], normal, 12, 3);
    }
}

void vornOptix::prepare_frame(vornScene* scene, int sample, int firstRow, int endRow) {
    vornProgress_class* progress = nullptr;
    if (first_frame_) {
        progress = scene ? vorn_progress_class_get(scene) : nullptr;
        if (progress) progress->begin();
        if (scene) vorn_mode_set(scene, "GPU setup");
        first_frame_ = 0;
    }
    if ((frame_[0] == 0 || frame_[1] == 0) && scene)
        resize(scene, scene->options.width, scene->options.height);
    params_.accumulation_buffer = reinterpret_cast<uint64_t>(buffers_[kAccumulation]->data);
    wait_frame();
    if (endRow < 0) endRow = height_for(render_mode_);

    bool rebuilt = false;
    const vornGPU_changes* changes = scene_changes();
    if (programs()->changed() || (changes && changes->changed)) rebuilt = update_scene(scene);
    if (primary_ && lights_) {
        lights_->frame_update(scene, sample);
        lights_->sampling_update(scene, stream_, buffers_[kLightSamplingLarge].get(),
                                 buffers_[kLightSamplingSmall].get(), params_);
    }
    upload_painter(scene);
    if (rebuilt || programs()->changed() || !pipeline_ || !sbt_valid_) {
        create_pipeline(scene);
        build_sbt();
        build_photon_sbt();
        rebuilt = true;
    }
    if ((sample == 1 || rebuilt) && (render_mode_ == 1 || render_mode_ == 2)) {
        create_pipeline(scene);
        build_sbt();
        build_photon_sbt();
        build_passes_sbt();
        build_info_sbts();
        if (sample == 1)
            output_layers_.setup(scene, width_for(render_mode_), height_for(render_mode_), params_);
    }
    params_.sample = static_cast<uint32_t>(sample);
    params_.first_row = firstRow < 0 ? 0 : firstRow;
    params_.end_row = endRow;
    params_.render_mode = render_mode_;
    params_.inv_sample = 1.0f / static_cast<float>(sample);
    double dx = 0.5, dy = 0.5;
    vorn_pixel_offset(scene, sample, dx, dy);
    params_.pixel_offset[0] = static_cast<float>(dx);
    params_.pixel_offset[1] = static_cast<float>(dy);
    if ((sample - 1) % 8 == 0) vorn_init_bit_sampler(params_.bit_sampler, sample);
    params_.environment = environment_ ? environment_->block_address() : 0;
    if (!vornGPU_failed(&status_) && buffers_[kLaunchParameters]->data)
        checkCuda(&status_, cudaMemcpyAsync(buffers_[kLaunchParameters]->data, &params_, sizeof(params_),
                                            cudaMemcpyHostToDevice, stream_));
    if (progress) progress->end();
}

void vornOptix::render(vornScene* scene, int sample, int firstRow, int endRow) {
    if (status_ != VORN_GPU_READY) return;
    last_scene_ = scene;
    if (!member_of_group_) prepare_frame(scene, sample, firstRow, endRow);
    if (params_.end_row == params_.first_row) return;
    checkCuda(&status_, cudaEventRecord(frame_start_, stream_));
    if (photons_.wanted(scene)) photons_.run(scene, params_);
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    const int channels = gpu ? gpu->output_channels : 4;
    const unsigned columns = static_cast<unsigned>(width_for(render_mode_) < 0 ? 0 : width_for(render_mode_));
    const unsigned rows = static_cast<unsigned>(height_for(render_mode_) < 0 ? 0 : height_for(render_mode_));
    const CUdeviceptr block = reinterpret_cast<CUdeviceptr>(buffers_[kLaunchParameters]->data);
    const bool regionMode = render_mode_ == 1 || render_mode_ == 2;
    if (regionMode && primary_ && channels > 4) {
        if (!optix_->launch(pipeline_, stream_, block, sizeof(params_), &sbts_[kInfoSbt], columns, rows, 1))
            vorn_sleep(2000);
    }
    if (regionMode && channels > 4) {
        if (!optix_->launch(pipeline_, stream_, block, sizeof(params_), &sbts_[kMultiPassSbt], columns, rows,
                            1)) {
            vorn_critical("GPU render passes failed\n");
            vorn_sleep(2000);
        }
    }
    const unsigned height = static_cast<unsigned>(params_.end_row - params_.first_row);
    optix_->launch(pipeline_, stream_, block, sizeof(params_),
                   &sbts_[render_mode_ != 0 ? kPassesSbt : kPathTracingSbt], columns, height, 1);
    checkCuda(&status_, cudaEventRecord(frame_end_, stream_));
}

void vornOptix::release_host_guides() {
    if (host_albedo_) vorn_free(host_albedo_);
    if (host_normal_) vorn_free(host_normal_);
    host_albedo_ = host_normal_ = nullptr;
}

void vornOptix::resize(vornScene* scene, int width, int height) {
    if (status_ != VORN_GPU_READY) return;
    params_.width = static_cast<uint32_t>(width);
    params_.height = static_cast<uint32_t>(height);
    write_region(scene);
    vornGPU_buffer& accumulation = *buffers_[kAccumulation];
    if (!accumulation.data || frame_[0] != width || frame_[1] != height) {
        frame_[0] = width;
        frame_[1] = height;
        const uint64_t pixels =
            static_cast<uint64_t>(pixel_count(render_mode_) < 0 ? 0 : pixel_count(render_mode_));
        accumulation.reallocate(pixels * 16);
        if (accumulation.data && !vornGPU_failed(&status_))
            checkCuda(&status_, cudaMemsetAsync(accumulation.data, 0, accumulation.size, stream_));
        if (render_mode_ == 0) {
            // Texture mode and the denoiser move 16 bytes per normal; 12 are what the frame uses.
            buffers_[kNormal]->reallocate(pixels * 12);
            buffers_[kAlbedo]->reallocate(pixels * 16);
            buffers_[kDenoised]->reallocate(pixels * 16);
        } else {
            buffers_[kNormal]->free();
            buffers_[kAlbedo]->free();
            buffers_[kDenoised]->free();
        }
        params_.accumulation_buffer = reinterpret_cast<uint64_t>(accumulation.data);
        params_.albedo_buffer = reinterpret_cast<uint64_t>(buffers_[kAlbedo]->data);
        params_.normal_buffer = reinterpret_cast<uint64_t>(buffers_[kNormal]->data);
        vorn_info("Ok. Resize %d x %d\n", width, height);
        if (environment_ && scene) {
            environment_->update_mapping(scene);
            environment_->refresh(scene, true);
        }
        destroy_denoiser();
    }
    release_host_guides();
    if (render_mode_ == 0) {
        const size_t pixels = static_cast<size_t>(width_for(0)) * static_cast<size_t>(height_for(0));
        host_albedo_ = static_cast<float*>(vorn_malloc(pixels * 16));
        host_normal_ = static_cast<float*>(vorn_malloc(pixels * 12));
    }
}

bool vornOptix::update_scene(vornScene* scene) {
    vornGPU_changes empty;
    vornGPU_changes& changes = scene_changes() ? *scene_changes() : empty;
    const uint32_t materialCount = materials()->material_count();
    bool geometry = changes.geometry != 0;
    bool reload = geometry;
    bool transformsTouched = changes.transforms != 0 || (memory_ && memory_->evicted);
    bool instancesFlag = false;
    bool result = false;

    // The environment: a full reload for a new image or a change of the switch byte.
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    const bool switchChanged = (gpu && gpu->scene_switch != 0) != (params_.scene_switch != 0);
    if (environment_ && (changes.environment != 0 || geometry || switchChanged)) {
        if ((changes.environment & 1u) || switchChanged) {
            environment_->release(scene);
            environment_->create_block(scene, store_.get());
            environment_->load(scene);
        } else {
            environment_->refresh(scene, true);
        }
        if (switchChanged) params_.scene_switch = gpu ? gpu->scene_switch : 0;
    }

    for (uint64_t word : changes.items) {
        if (word & VORN_GPU_ITEM_INSTANCES) instancesFlag = reload = true;
        if (word & VORN_GPU_ITEM_MATERIALS) {
            const int32_t id = vornGPU_changes::item_id(word);
            if (vornGroup_item* item = vorn_group_item_from_id(scene, id); item && instances_)
                instances_->reload_item_material(scene, item, materials());
            reload = true;
        }
        if (word & VORN_GPU_ITEM_GEOMETRY) geometry = true;
        if (word & VORN_GPU_ITEM_TRANSFORM) transformsTouched = true;
    }

    if (changes.materials_all || geometry) {
        if (!materials()->flagged().empty()) reload = true;
        if (instances_ && instances_->wants_full_rebuild()) geometry = true;
        transformsTouched = true;
    }

    std::set<int32_t> ids = changes.material_ids;
    const std::set<std::string> names = changes.texture_names;
    for (const std::string& name : names) {
        auto* texture =
            textures_ ? static_cast<vorn::optix::GpuArrayTexture*>(textures_->find(name.c_str())) : nullptr;
        if (!texture) continue;
        for (int id : texture->users()) ids.insert(id);
        // The changed image is read again when the materials that use it are reloaded below.
        if (owns_shared() || primary_) textures_->erase(name.c_str());
    }
    if (ids.erase(VORN_GPU_ENVIRONMENT_MATERIAL) && environment_) environment_->refresh(scene, true);

    bool lightsToo = true;
    if (geometry) {
        if (scene) {
            vorn_mode_set(scene, "GPU Geometry Setup");
            vorn_progress_set(scene, 0.05f);
        }
        if (owns_shared() && own_memory_) own_memory_->clear();
        if (instances_) {
            instances_->reset(scene);
            instances_->prepare(scene, device_context_, stream_);
            instances_->collect(scene, materials());
        }
        if (store_ && scene) materials()->load(scene);
        if (scene) vorn_mode_set(scene, "GPU Geometry Setup");
        if (instances_) {
            instances_->upload(scene, materials());
            instances_->build(scene, materials(), params_);
        }
        write_camera(scene);
        result = true;
    } else {
        if (!ids.empty() || reload) {
            for (int32_t id : ids) {
                materials()->reloadMaterial(scene, static_cast<uint32_t>(id));
                if (vornMaterial* m = vorn_material_from_id(scene, id); m && m->surface())
                    if (const char* name = vorn_shader_name(m->surface());
                        name && std::strcmp(name, "vorn_ies_light") == 0)
                        reload = true;
            }
            if (changes.materials_all) materials()->reloadFlagged(scene);
            if (instances_) instances_->update_materials(scene, materials());
            if (textures_) textures_->dropUnreferenced();
            update_stack_size(scene);
        }
        if (instancesFlag || changes.instances) {
            if (instances_) {
                instances_->collect(scene, materials());
                if (store_ && scene) materials()->load(scene);
                if (scene) vorn_mode_set(scene, "GPU Geometry Setup");
                instances_->upload(scene, materials());
                instances_->build(scene, materials(), params_);
                if (instances_->marked()) params_.flags |= 2;
            }
            write_camera(scene);
        } else {
            if (transformsTouched && instances_) instances_->update_transforms(scene, params_);
            write_camera(scene);
            if (!changes.lights && !transformsTouched && changes.environment == 0) lightsToo = false;
        }
    }
    if (lightsToo && lights_) {
        vornGPU_buffer* lightBuffers[3] = {buffers_[kLightBuffers].get(), buffers_[kLightBuffers + 1].get(),
                                           buffers_[kLightBuffers + 2].get()};
        lights_->setup(scene, materials(), programs(), instances_.get(), lightBuffers, params_, device_);
    }
    if (changes.region || result) write_region(scene);
    if (changes.settings_a || changes.settings_b || result) write_render_settings(scene);
    if (!member_of_group_) changes.reset();
    if (materials()->material_count() != materialCount) result = true;
    return result;
}
