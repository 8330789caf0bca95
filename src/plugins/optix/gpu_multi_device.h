#pragma once
// vornOptix_multi: the render back end over every enabled device of the core's GPU device list.
// Each frame is split into row bands, one per device, that follow the devices' measured speed;
// the bands are gathered into one host frame after every frame. Devices that can reach each
// other's memory form peer groups that share one copy of the scene data. A change of the device
// selection is applied between the gather and the upload of the next bands.
//
// The device back ends are reached through vornOptix_device, made by a replaceable creation
// function (the default one wraps a vornOptix).

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "render_backend.h"
#include "vorn/gpu.h"

class vornOptix;
class vornOptix_emitters;
struct vornScene;

// One device's back end as the multi-device back end drives it.
class vornOptix_device {
public:
    virtual ~vornOptix_device() = default;
    virtual int device() const = 0;        // CUDA device number
    virtual int group_leader() const = 0;  // -1: keeps its own scene data
    virtual void set_roles(bool inWrapper, bool primary) = 0;
    virtual vornGPU_api* api() = 0;  // the device's own GPU api object

    virtual void init(vornScene* scene) = 0;
    virtual void build_programs(vornScene* scene) = 0;
    virtual void exit(vornScene* scene) = 0;
    // Band into the launch parameters, scene changes applied, launch parameters uploaded.
    virtual void prepare_pass(vornScene* scene, int pass, int firstRow, int endRow) = 0;
    virtual void render(vornScene* scene, int pass, int firstRow, int endRow) = 0;
    virtual void sync_stream() = 0;  // records the stream event and waits for it
    virtual void wait() = 0;         // the end-of-pass event
    virtual float pass_time() = 0;   // ms of the last pass; -1 when unknown
    virtual void resize(vornScene* scene, int width, int height) = 0;
    // Queues the band's rows of the colour frame (mode 0: and the guides) into the host frames
    // at the band's first row, then records the copy event.
    virtual void copy_out(vornScene* scene, float* colour, float* albedo, float* normal, int firstRow,
                          int endRow) = 0;
    virtual void wait_copy() = 0;
    virtual void copy_in(vornScene* scene, const float* colour, const float* albedo, const float* normal,
                         int firstRow, int endRow) = 0;
    // Outlier removal and denoiser over the uploaded frame, result copied into the frame.
    virtual void denoise_into(vornScene* scene, float* frame) = 0;
    // The device's output layers into a float buffer (image false) or an image block.
    virtual void write_layers(vornScene* scene, void* target, bool image) = 0;
    virtual void free_layer_buffers() = 0;
    virtual void set_region_mode(int mode) = 0;
    virtual void memory_info(uint32_t* freeMB, uint32_t* totalMB) = 0;
    virtual int status() const = 0;
    virtual void set_changes(void* changes) = 0;
    virtual void attach_emitters(vornScene* scene, vornOptix_emitters* set) = 0;
    virtual void join_group(vornOptix_device* leader, vornScene* scene) = 0;
    virtual bool take_memory_changed() = 0;  // reads and clears the shared-memory-changed flag
    virtual void refresh(vornScene* scene) = 0;
    virtual vornOptix* context() { return nullptr; }  // the device's context, when it is one
};

// A peer group: members in ascending order, the first the leader; valid while every member is
// enabled in the device list.
struct vornGPU_device_group {
    std::vector<int32_t> members;
    bool valid = false;
};

// The GPU api the multi-device back end publishes: material set-up goes to every device, the
// other requests to the device current at the time.
class vornOptix_multi_api final : public vornGPU_api {
public:
    int set_material(vornScene* scene, void* material) override;
    uint64_t texture_by_name(vornScene* scene, const char* name) override;
    uint64_t texture_by_record(vornScene* scene, const void* record) override;
    uint64_t material_record(vornScene* scene, const void* data, size_t size) override;
    uint64_t texture_by_index(vornScene* scene, int index) override;

    int32_t current = 0;
    std::vector<vornGPU_api*> table;  // by CUDA device number

private:
    vornGPU_api* target() const;
};

class vornOptix_multi : public vorn::optix::RenderBackend {
public:
    using DeviceFactory = std::function<std::unique_ptr<vornOptix_device>(int cudaDevice, int groupLeader)>;

    vornOptix_multi();
    ~vornOptix_multi() override;
    vornOptix_multi(const vornOptix_multi&) = delete;
    vornOptix_multi& operator=(const vornOptix_multi&) = delete;

    // The path tracer's build has no denoise step of its own and resets no device after a
    // failure.
    static constexpr bool kDenoises = VORN_OPTIX_ABI != 36;
    static constexpr bool kResetsFailedDevices = VORN_OPTIX_ABI != 36;

    void init(vornScene* scene) override;
    void compile_pass_programs(vornScene* scene) override;
    void exit(vornScene* scene) override;
    void render(vornScene* scene, int pass, int firstRow, int endRow) override;
    void wait_frame() override;
    void resize(vornScene* scene, int width, int height) override;
    void read_frame(vornScene* scene, float* host) override;
    void read_frame_image(vornScene* scene, void* image) override;
    void read_frame_region(vornScene* scene, float* buffer) override;
    void release_pass_buffers() override;
#if VORN_OPTIX_ABI == 36
    float* read_frame_array(vornScene* scene, int* rows, int* columns) override;
    vornGPU_api* gpu_api() override {
        return api_.get();
    }
#else
    float* read_frame_array() override;
    float* read_frame_array(vornScene* scene, int* rows, int* columns);
#endif
    void release_array(float* array) override {
        delete[] array;
    }
    void set_render_mode(int32_t mode) override;
    void set_output_target(int32_t) override {}
    int32_t output_target() const override {
        return 0;
    }
    void* output_buffer() const override {
        return nullptr;
    }
    void* albedo_buffer() const override {
        return nullptr;
    }
    float* download_albedo() override {
        return host_albedo_;
    }
    float* download_normal() override {
        return host_normal_;
    }
    void memory_info(uint32_t* freeMB, uint32_t* totalMB) override;
    vornGPU_status_word status() const override;
    void set_scene_changes(void* changes) override;

    // The function that makes the device back ends (null restores the default).
    void set_device_factory(DeviceFactory factory);
    // Makes CUDA device n current (one retry); throws the "Cuda error: ..." text on failure.
    void set_device(int n);

    // Row band of back end i over the rows of the region mode.
    std::pair<int, int> band(size_t i) const;
    int rows() const;
    int columns() const;

    // For the tests and the entry.
    size_t device_count() const {
        return devices_.size();
    }
    vornOptix_device* device_at(size_t i) const {
        return devices_[i].get();
    }
    const std::vector<int32_t>& device_numbers() const {
        return numbers_;
    }
    const std::vector<float>& band_starts() const {
        return starts_;
    }
    const std::vector<float>& speed_sums() const {
        return speed_sums_;
    }
    const std::vector<vornGPU_device_group>& groups() const {
        return groups_;
    }
    const std::vector<int32_t>& group_table() const {
        return group_table_;
    }
    vornOptix_multi_api* forwarding_api() const {
        return api_.get();
    }
    vornOptix_emitters* emitters() const {
        return emitters_.get();
    }
    int32_t region_mode() const {
        return region_mode_;
    }

    // The steps of the set-up, open for the tests.
    std::vector<vornGPU_device_group> build_peer_groups(int n);
    void update_groups(vornScene* scene);
    void create_devices(vornScene* scene);
    void apply_device_changes(vornScene* scene);
    // The band starts from the pass times of the last frame (times of 0 or below: unchanged).
    void rebalance(const std::vector<float>& times);

private:
    // Runs an operation; a device that cannot be made current is reported once and fails the
    // back end (status 5) instead of ending the render thread.
    template <typename F>
    void guarded(F&& f);
    void make_current(size_t i) {
        set_device(numbers_[i]);
    }
    void restore(int device);
    void destroy_device(size_t i, vornScene* scene);
    std::unique_ptr<vornOptix_device> make_device(int cudaDevice, int leader);
    vornGPU_devices* list(vornScene* scene) const;
    void write_pixels(vornScene* scene, float* out, int columns, int rows, int stride, bool image,
                      int rowLength = 0);

    int32_t width_ = 0, height_ = 0;
    int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    int32_t count_ = 0;
    int32_t pass_ = 0;
    std::vector<std::unique_ptr<vornOptix_device>> devices_;
    std::vector<int32_t> numbers_;
    std::vector<float> starts_;
    std::vector<float> speed_sums_;
    void* changes_ = nullptr;
    float* host_albedo_ = nullptr;
    float* host_normal_ = nullptr;
    float* host_colour_ = nullptr;
    std::unique_ptr<vornOptix_multi_api> api_;
    int32_t region_mode_ = 0;
    std::vector<vornGPU_device_group> groups_;
    std::vector<int32_t> group_table_;
    std::unique_ptr<vornOptix_emitters> emitters_;
    vornScene* scene_ = nullptr;
    bool failed_ = false;  // a device could not be made current
    DeviceFactory factory_;
};

// The default device back end: a vornOptix for the CUDA device and group leader.
std::unique_ptr<vornOptix_device> vornOptix_make_device(int cudaDevice, int groupLeader);
