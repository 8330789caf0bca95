// The multi-device back end's default device back end: one vornOptix.

#include "gpu_multi_device.h"
#include "optix_context.h"

namespace {

// Adapter that lets the multi-device back end drive one vornOptix through the vornOptix_device
// interface. It owns that context by value, so the pointers given out by api() and context() are
// valid only while this object lives.
class OptixDevice final : public vornOptix_device {
public:
    // The leader's number goes to the context and is also kept here, because group_leader()
    // answers from this copy.
    OptixDevice(int device, int leader) : optix_(device, leader), leader_(leader) {}

    int device() const override { return optix_.cuda_device(); }
    int group_leader() const override { return leader_; }
    void set_roles(bool inWrapper, bool primary) override { optix_.set_roles(inWrapper, primary); }
    vornGPU_api* api() override { return &optix_.gpu_api(); }
    void init(vornScene* scene) override { optix_.init(scene); }
    void build_programs(vornScene* scene) override { optix_.compile_pass_programs(scene); }
    void exit(vornScene* scene) override { optix_.exit(scene); }
    void prepare_pass(vornScene* scene, int pass, int firstRow, int endRow) override {
        optix_.prepare_pass(scene, pass, firstRow, endRow);
    }
    void render(vornScene* scene, int pass, int firstRow, int endRow) override {
        optix_.render(scene, pass, firstRow, endRow);
    }
    void sync_stream() override { optix_.sync_stream(); }
    void wait() override { optix_.wait_frame(); }
    float pass_time() override { return optix_.pass_time(); }
    void resize(vornScene* scene, int width, int height) override { optix_.resize(scene, width, height); }
    void copy_out(vornScene* scene, float* colour, float* albedo, float* normal, int firstRow,
                  int endRow) override {
        optix_.copy_band_out(scene, colour, albedo, normal, firstRow, endRow);
    }
    void wait_copy() override { optix_.wait_copy(); }
    void copy_in(vornScene* scene, const float* colour, const float* albedo, const float* normal,
                 int firstRow, int endRow) override {
        optix_.copy_band_in(scene, colour, albedo, normal, firstRow, endRow);
    }
    void denoise_into(vornScene* scene, float* frame) override { optix_.denoise_into(scene, frame); }
    void write_layers(vornScene* scene, void* target, bool image) override {
        optix_.write_layers(scene, target, image);
    }
    void free_layer_buffers() override { optix_.release_pass_buffers(); }
    void set_region_mode(int mode) override { optix_.set_render_mode(mode); }
    void memory_info(uint32_t* freeMB, uint32_t* totalMB) override { optix_.memory_info(freeMB, totalMB); }
    int status() const override { return static_cast<int>(optix_.status()); }
    void set_changes(void* changes) override { optix_.set_scene_changes(changes); }
    void attach_emitters(vornScene* scene, vornOptix_emitters* set) override {
        optix_.attach_emitters(scene, set);
    }
    // The cast requires the leader to be an OptixDevice too, so device kinds cannot be mixed
    // within a group. A null leader is passed on as null, and vornOptix::join_group then returns
    // without doing anything.
    void join_group(vornOptix_device* leader, vornScene* scene) override {
        optix_.join_group(leader ? &static_cast<OptixDevice*>(leader)->optix_ : nullptr, scene);
    }
    bool take_memory_changed() override { return optix_.take_memory_changed(); }
    void refresh(vornScene* scene) override { optix_.refresh(scene); }
    vornOptix* context() override { return &optix_; }

private:
    vornOptix optix_;
    int leader_;
};

}  // namespace

// The caller owns the returned device. Joining a group and setting up OptiX are separate calls,
// made later through join_group.
std::unique_ptr<vornOptix_device> vornOptix_make_device(int cudaDevice, int groupLeader) {
    return std::make_unique<OptixDevice>(cudaDevice, groupLeader);
}

// ---------------------------------------------------------------------------------------------
// The operations of vornOptix that only a multi-device back end drives.

#include <algorithm>
#include <vector>

#include "vorn/gpu.h"
#include "vorn/messages.h"

// Gives the output layers this device's rows, accumulation buffer and frame width before the frame
// is prepared. The raw layer is later read back with exactly these values, so a changed band or
// render mode has to pass through here before layers are written.
void vornOptix::prepare_pass(vornScene* scene, int pass, int firstRow, int endRow) {
    output_layers_.set_band(firstRow, endRow, buffers_[kAccumulation].get(), width_for(render_mode_));
    prepare_frame(scene, pass, firstRow, endRow);
}

void vornOptix::sync_stream() {
    synchronize();
}

float vornOptix::pass_time() {
    return frame_time();
}

void vornOptix::copy_band_out(vornScene* scene, float* colour, float* albedo, float* normal, int firstRow,
                              int endRow) {
    read_band(scene, colour, albedo, normal, firstRow, endRow);
}

void vornOptix::wait_copy() {
    wait_readback();
}

// Unlike copy_band_out, this tests the status first: unless the context is ready, the rows are
// dropped and the caller gets no sign of it.
void vornOptix::copy_band_in(vornScene* scene, const float* colour, const float* albedo, const float* normal,
                             int firstRow, int endRow) {
    if (status_ != VORN_GPU_READY) return;
    upload_frame_rows(scene, colour, albedo, normal, firstRow, endRow);
}

void vornOptix::denoise_into(vornScene* scene, float* frame) {
    read_denoised(scene, frame);
}

// Writes the output layers into a host frame in one of two layouts: an image, which carries its
// own row length in its header, or a plain buffer with tightly packed rows. A null target or an
// empty frame writes nothing.
void vornOptix::write_layers(vornScene* scene, void* target, bool image) {
    if (!target) return;
    const int32_t columns = width_for(render_mode_), rows = height_for(render_mode_);
    if (columns <= 0 || rows <= 0) return;
    const vornGPU_settings* gpu = scene ? vorn_gpu_settings(scene) : nullptr;
    // Four channels per pixel are assumed when there is no scene, no settings, or a channel count
    // of zero or less.
    const int32_t channels = gpu && gpu->output_channels > 0 ? gpu->output_channels : 4;
    // Room for one layer of four floats per pixel, since layers are copied down one after another.
    // At 1920 by 1080 that is 8,294,400 floats, about 33 MB.
    std::vector<float> scratch(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 4);
    // The two writers take their integers in a different order: channels come before columns and
    // rows here, but after them in the buffer call.
    if (image)
        output_layers_.write_layers_to_image(scene, static_cast<float*>(target), channels, columns, rows,
                                             scratch.data());
    else
        output_layers_.write_layers_to_buffer(scene, static_cast<float*>(target), columns, rows, channels,
                                              scratch.data());
}

// Gives this context the group's shared geometry memory and texture cache, then sets up OptiX. The
// leader has to join first, with itself as leader, because the other members copy whatever
// pointers it holds at that moment.
void vornOptix::join_group(vornOptix* leader, vornScene* scene) {
    if (!leader) return;
    if (leader == this) {
        // Created once: a leader that joins again keeps its memory and does not register itself a
        // second time. memory_ is just a plain pointer to what own_memory_ owns.
        if (!own_memory_) {
            own_memory_ = std::make_unique<vornGPU_geometry>(&status_, optix_.get());
            memory_ = own_memory_.get();
            memory_->addContext(this);
        }
        // The cache is built on memory_, so this has to follow the block above.
        if (!own_textures_) {
            own_textures_ = std::make_unique<vorn::optix::GpuTextureCache>(&status_, memory_);
            textures_ = own_textures_.get();
        }
    } else {
        // Members borrow the leader's objects without owning them, so the leader must outlive
        // their use of both pointers.
        memory_ = leader->memory_;
        if (memory_) memory_->addContext(this);
        textures_ = leader->textures_;
    }
    // Runs for the leader as well as the members, so the shared cache learns of each device that
    // joins.
    if (textures_) textures_->addDevice(device_);
    // Members of a group set up OptiX here rather than in init.
    if (!optix_->init()) {
        vorn_critical("Could not initialize OptiX. Device not supported\n");
        return;
    }
    init_optix(scene);
}

// Reads and clears the eviction mark in one step: after a true answer, the next call gives false
// until something is evicted again. The mark sits in the shared memory object, so clearing it
// clears it for the whole group.
bool vornOptix::take_memory_changed() {
    if (!memory_ || !memory_->evicted) return false;
    memory_->evicted = 0;
    return true;
}

void vornOptix::refresh(vornScene* scene) {
    refresh_instances(scene);
}
