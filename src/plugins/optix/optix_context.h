#pragma once
// vornOptix: the GPU render back end for one CUDA device. It owns the device's OptiX device
// context, the CUDA stream and events its work runs on, the device buffers of the frame and the
// status word every GPU object of the context reports into.
//
// It sets up and tears down the device side (OptiX, stream, events, buffers, constant tables,
// memory manager), the program groups, pipeline and binding tables, and the launch block read
// from the scene; the scene's companions (instances, materials, textures, lights, environment)
// are still their first forms, which answer as for an empty scene.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gpu_api.h"
#include "gpu_buffer.h"
#include "gpu_geometry.h"
#include "gpu_managers.h"
#include "gpu_memory.h"
#include "gpu_program_source.h"
#include "gpu_programs.h"
#include "gpu_resources.h"
#include "gpu_scene_managers.h"
#include "gpu_shaders.h"
#include "gpu_texture_cache.h"
#include "launch_parameters.h"
#include "optix_functions.h"
#include "vorn/gpu.h"

struct vornScene;

class vornOptix : public vornGPU_render, public vornGPU_device_context {
public:
    // Device-buffer slots (47 in all; the ones without a name here belong to later parts).
    enum Buffer : int {
        kLaunchParameters = 0,
        kAccumulation,
        kDenoised,
        kAlbedo,
        kNormal,
        kOutputLayerTable,
        kRenderSettings,
        kConstantTables,
        kRaygenRecords,  // five: one per raygen slot
        kMissRecords = kRaygenRecords + 5,
        kHitRecords,
        kLightSamplingSmall,  // 72 bytes
        kLightSamplingLarge,  // 2304 bytes
        kLightBuffers,        // three, filled by the light manager
        kPainterNodes = kLightBuffers + 3,
        kPainterIndices,
        kPainterRecord,
        kBufferCount = 47,
    };
    static constexpr size_t kLaunchParametersBytes = sizeof(vornGPU_scene);  // 928 in the path tracer's build
    static constexpr size_t kRenderSettingsBytes = 180;
    static constexpr size_t kOutputLayerTableBytes = 152;
    static constexpr size_t kConstantTablesBytes = 8448;
    static constexpr size_t kPainterRecordBytes = 16;

    vornOptix(int device, int groupLeader);
    ~vornOptix() override;
    vornOptix(const vornOptix&) = delete;
    vornOptix& operator=(const vornOptix&) = delete;

    void init(vornScene* scene) override;
    void exit(vornScene* scene) override;
    void release_pass_buffers() override;
    void set_render_mode(int32_t mode) override { render_mode_ = mode; }
    void set_output_target(int32_t target) override { output_target_ = target; }
    int32_t output_target() const override { return output_target_; }
    void* albedo_buffer() const override { return buffers_[kAlbedo] ? buffers_[kAlbedo]->data : nullptr; }
    // Free and total device memory in MB (rounded down).
    void memory_info(uint32_t* freeMB, uint32_t* totalMB) override;
    vornGPU_status status() const override { return status_; }
    void set_scene_changes(void* changes) override { scene_changes_ = changes; }
    vornGPU_changes* scene_changes() const { return static_cast<vornGPU_changes*>(scene_changes_); }

    // vornGPU_device_context
    int cuda_device() const override { return device_; }
    cudaStream_t stream() const override { return stream_; }
    cudaEvent_t completion_event() const override { return sync_event_; }
    OptixDeviceContext optix_device_context() const override { return device_context_; }

    vornGPU_status* status_word() { return &status_; }
    vornOptix_functions* optix() { return optix_.get(); }
    vornGPU_buffer* buffer(Buffer slot) const { return buffers_[static_cast<size_t>(slot)].get(); }
    OptixDeviceContext device_context() const { return device_context_; }
    vornGPU_geometry* memory() const { return memory_; }
    const vornGPU_scene& params() const { return params_; }
    vornGPU_scene& params() { return params_; }

    // The module of a pipeline stream, compiled once per context (cached by name).
    bool compile_module(const char* name, const unsigned char* record, uint32_t packedSize,
                        OptixModule* module);
    // The same for a module the plug-in carries.
    bool compile_module(const char* name, OptixModule* module);
    size_t module_count() const { return modules_.size(); }
    const OptixModuleCompileOptions& module_options() const { return module_options_; }
    const OptixPipelineCompileOptions& pipeline_options() const { return pipeline_options_; }

    // Program groups, pipeline and shader binding tables.
    enum Sbt : int { kPathTracingSbt = 0, kPhotonSbt, kPassesSbt, kInfoSbt, kMultiPassSbt, kSbtCount };
    static constexpr size_t kSlots = 5;
    static constexpr size_t kRecordBytes = 48;
    void create_program_groups(vornScene* scene);
    void compile_pass_programs(vornScene* scene) override;
    void create_pipeline(vornScene* scene);
    void build_sbt();
    void build_photon_sbt() { build_raygen_sbt(kPhotonSbt, 1); }
    void build_passes_sbt() { build_raygen_sbt(kPassesSbt, 2); }
    void build_info_sbts() {
        build_raygen_sbt(kInfoSbt, 3);
        build_raygen_sbt(kMultiPassSbt, 4);
    }
    // Direct-callable stack size from state and callable depth of the scene's materials.
    void callable_stack_sizes(vornScene* scene, unsigned* directFromState, unsigned* callableDepth);
    OptixProgramGroup raygen_group(size_t slot) const { return raygen_groups_[slot]; }
    OptixProgramGroup miss_group(size_t slot) const { return miss_groups_[slot]; }
    OptixProgramGroup hit_group(size_t slot) const { return hit_groups_[slot]; }
    OptixPipeline pipeline() const { return pipeline_; }
    const OptixShaderBindingTable& sbt(Sbt which) const { return sbts_[which]; }
    bool sbt_valid() const { return sbt_valid_ != 0; }
    // The material count the hit table is laid out for (the material table's; 0 until it exists).
    void set_material_count(uint32_t count) { material_count_ = count; }

    // Reads the core's render settings, camera and lens into the launch block (and the settings
    // record onto the device).
    void write_render_settings(vornScene* scene);
    void write_camera(vornScene* scene);
    // The render region by render mode: 0 the real-time region of the RT API's settings (kind 36),
    // unflipped; 1 the scene's options region, 2 the RT API's render options, rows flipped and
    // given to the frame record.
    void write_region(vornScene* scene);
    void write_realtime_region(vornScene* scene);
    // While the core has a current painting: its data onto the device when its version changed,
    // then the painted surfaces of this device and their descriptor array's address.
    void upload_painter(vornScene* scene);
    // Width, height, region x0, y0, x1, y1.
    const int32_t* frame() const { return frame_; }

    // The frame loop (gpu_frame.cpp).
    void render(vornScene* scene, int sample, int firstRow, int endRow) override;
    void wait_frame() override;
    void resize(vornScene* scene, int width, int height) override;
    void prepare_frame(vornScene* scene, int sample, int firstRow, int endRow);
    bool update_scene(vornScene* scene);
    void update_stack_size(vornScene* scene);
    void synchronize();
    void wait_readback();
    float frame_time();
    void refresh_instances(vornScene* scene);
    void upload_frame_rows(vornScene* scene, const float* colour, const float* albedo, const float* normal,
                           int firstRow, int endRow);
    void set_group_roles(bool member, bool primary) {
        member_of_group_ = member ? 1 : 0;
        primary_ = primary ? 1 : 0;
    }
    int32_t render_mode() const { return render_mode_; }
    // Columns, rows and pixels of a render mode's frame (-1, -1 and 1 for an unknown mode).
    int32_t width_for(int32_t mode) const;
    int32_t height_for(int32_t mode) const;
    int64_t pixel_count(int32_t mode) const;
    // Host guide buffers of mode 0 (core memory; null in the region modes).
    const float* host_albedo() const { return host_albedo_; }
    const float* host_normal() const { return host_normal_; }

    // Frame read-back (gpu_readback.cpp).
    void read_frame(vornScene* scene, float* host) override;
    void read_frame_image(vornScene* scene, void* image) override;
    void read_frame_region(vornScene* scene, float* host) override;
    float* read_frame_array() override;
    float* read_frame_array(vornScene* scene, int* height, int* width);
    void release_array(float* array) override;
    void* output_buffer() const override { return output_buffer_; }
    void read_denoised(vornScene* scene, float* host);
    void read_band(vornScene* scene, float* colour, float* albedo, float* normal, int firstRow, int endRow);
    // The context's own denoise step over its frame buffers.
    bool denoise_applies(vornScene* scene) const;
    bool setup_denoiser(vornScene* scene);
    bool denoise(vornScene* scene);
    void destroy_denoiser();
    bool has_denoiser() const { return denoiser_ != nullptr; }

    // The scene's companions (null before init and after exit; lights only on a stand-alone context).
    vornGPU_instances* instances() const { return instances_.get(); }
    vornOptix_environment* environment() const { return environment_.get(); }
    // The texture cache (made by a context that keeps its own scene data; shared by its group).
    vorn::optix::GpuTextureCache* textures() const { return textures_; }
    vornOptix_lights* lights() const { return lights_; }
    // Attaches the device to a renderer's shared emitter set (kept by the caller; null: the
    // context makes its own at its next set-up): adds the device and, for the primary device or
    // a context on its own, makes it the set's primary device.
    void attach_emitters(vornScene* scene, vornOptix_emitters* set);
    vornOptix_photons& photons() { return photons_; }
    vornOptix_output_layers& output_layers() { return output_layers_; }
    int32_t painter_version() const { return painter_version_; }

    // The material program manager and the material table (the context's own unless set; the
    // object set stays the caller's). The program manager is the shader registry once the set-up
    // made it.
    vornOptix_programs* programs() {
        return programs_  ? programs_
               : shaders_ ? static_cast<vornOptix_programs*>(shaders_.get())
                          : &own_programs_;
    }
    // The context's shader registry (null before the set-up).
    vornOptix_shaders* shaders() const { return shaders_.get(); }
    vornGPU_materials* materials() { return materials_ ? materials_ : own_materials_.get(); }
    void set_programs(vornOptix_programs* programs) { programs_ = programs; }
    void set_materials(vornGPU_materials* materials) { materials_ = materials; }
    // The resource store of the scene being set up (null before init and after exit).
    vornGPU_resources* store() const { return store_.get(); }
    // Replaces the program and texture sources the next init's store is made over (null: the
    // context's program manager, no textures). The objects stay the caller's.
    void set_store_sources(vornGPU_program_source* programs, vornGPU_texture_source* textures) {
        store_programs_ = programs;
        store_textures_ = textures;
    }

    // What a multi-device back end drives on each of its devices (gpu_multi_device_optix.cpp).
    void set_roles(bool inWrapper, bool primary) {
        member_of_group_ = inWrapper ? 1 : 0;
        primary_ = primary ? 1 : 0;
        output_layers_.set_mode(inWrapper, primary);
    }
    bool in_wrapper() const { return member_of_group_ != 0; }
    bool is_primary() const { return primary_ != 0; }
    int group_leader() const { return group_leader_; }
    void prepare_pass(vornScene* scene, int pass, int firstRow, int endRow);
    void sync_stream();
    float pass_time();
    void copy_band_out(vornScene* scene, float* colour, float* albedo, float* normal, int firstRow,
                       int endRow);
    void wait_copy();
    void copy_band_in(vornScene* scene, const float* colour, const float* albedo, const float* normal,
                      int firstRow, int endRow);
    void denoise_into(vornScene* scene, float* frame);
    void write_layers(vornScene* scene, void* target, bool image);
    // Peer group: the leader makes the shared memory and texture cache, a member takes them;
    // both then set up OptiX on their device.
    void join_group(vornOptix* leader, vornScene* scene);
    bool take_memory_changed();
    void refresh(vornScene* scene);
    // The events the pass time is measured between.
    cudaEvent_t pass_start_event() const { return frame_start_; }
    cudaEvent_t pass_end_event() const { return frame_end_; }

    // What the context offers the shaders (published to the core while a stand-alone context is set up).
    vornOptix_gpu_api& gpu_api() { return gpu_api_; }

    // Prints one OptiX log line.
    static void log_callback(unsigned int level, const char* tag, const char* message, void* data);

private:
    bool init_optix(vornScene* scene);
    OptixProgramGroup make_group(const OptixProgramGroupDesc& desc);
    OptixProgramGroup raygen(const char* module, const char* entry);
    OptixProgramGroup miss(const char* module, const char* entry);
    OptixProgramGroup hit(const char* module, const char* entry, const char* isModule, const char* isEntry);
    void destroy_group(OptixProgramGroup& group);
    void destroy_pipeline();
    bool pack_records(const std::vector<std::pair<OptixProgramGroup, uint32_t>>& records,
                      vornGPU_buffer& buffer);
    void build_raygen_sbt(Sbt which, size_t slot);
    bool owns_shared() const { return group_leader_ < 0 || group_leader_ == device_; }
    // Streams, events, modules, groups, pipeline and the device context (idempotent).
    void destroy_device_objects();

    std::unique_ptr<vornOptix_functions> optix_;
    int32_t frame_[6] = {0, 0, -1, -1, -1, -1};
    int32_t member_of_group_ = 0;
    int32_t primary_ = 1;
    vornGPU_status status_ = VORN_GPU_FRESH;
    cudaStream_t stream_ = nullptr;
    cudaEvent_t sync_event_ = nullptr, frame_end_ = nullptr, frame_start_ = nullptr,
                readback_event_ = nullptr;
    OptixDeviceContext device_context_ = nullptr;
    std::unordered_map<std::string, OptixModule> modules_;
    OptixModuleCompileOptions module_options_{};
    OptixPipelineCompileOptions pipeline_options_{};
    OptixPipeline pipeline_ = nullptr;
    std::array<OptixProgramGroup, kSlots> raygen_groups_{}, miss_groups_{}, hit_groups_{};
    std::array<OptixShaderBindingTable, kSbtCount> sbts_{};
    uint8_t sbt_valid_ = 0;
    uint32_t material_count_ = 0;
    std::array<vornGPU_buffer_ptr, kBufferCount> buffers_;
    vornGPU_scene params_{};
    void* scene_changes_ = nullptr;
    uint8_t first_frame_ = 0;
    int32_t render_mode_ = 0;
    int32_t output_target_ = 0;
    int device_;
    int group_leader_;
    vornGPU_geometry* memory_ = nullptr;
    std::unique_ptr<vornGPU_geometry> own_memory_;
    vornOptix_programs own_programs_;
    std::unique_ptr<vornGPU_materials> own_materials_ = vornOptix_make_materials();
    vornOptix_programs* programs_ = nullptr;
    std::unique_ptr<vornOptix_shaders> shaders_;
    vornGPU_materials* materials_ = nullptr;
    std::unique_ptr<vornGPU_instances> instances_;
    std::unique_ptr<vornOptix_environment> environment_;
    std::unique_ptr<vorn::optix::GpuTextureCache> own_textures_;
    vorn::optix::GpuTextureCache* textures_ = nullptr;  // the own cache or the group leader's
    std::unique_ptr<vornOptix_lights> own_lights_;
    vornOptix_lights* lights_ = nullptr;
    vornOptix_emitters* attached_lights_ = nullptr;
    vornOptix_photons photons_;
    vornOptix_output_layers output_layers_;
    int32_t painter_version_ = -1;
    // The frame loop's and read-back's own state.
    float* host_albedo_ = nullptr;
    float* host_normal_ = nullptr;
    void* output_buffer_ = nullptr;
    OptixDenoiser denoiser_ = nullptr;
    vornGPU_buffer_ptr denoiser_state_, denoiser_scratch_;
    uint64_t denoiser_state_bytes_ = 0;
    int64_t size_warned_ = -1;  // the frame size whose copy mismatch was noted
    vornScene* last_scene_ = nullptr;
    void release_host_guides();
    uint64_t painter_record_[2] = {};  // the painter record's host side (copied asynchronously)
    vornOptix_program_source program_source_{[this] { return programs(); }};
    vornGPU_program_source* store_programs_ = nullptr;
    vornGPU_texture_source* store_textures_ = nullptr;
    std::unique_ptr<vornGPU_resources> store_;
    vornOptix_gpu_api gpu_api_;  // last: its records go before the memory they came from
};
