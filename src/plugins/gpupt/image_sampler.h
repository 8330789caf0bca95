#pragma once
// The image sampler "gpupt": drives the GPU renderer for interactive frames (render_frame) and
// whole images (render_image), keeps the double-buffered host copy of the accumulated image and
// hands frames to the display thread under its spin lock.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "renderer_creation.h"
#include "vorn/image_sampler.h"

struct vornImage_block;

namespace vorn::gpupt {

class SceneUpdate;

// An image block of the core's (header, then channels floats a pixel) that the renderer writes the
// finished pixels of a band into; the block is a malloc block freed with the holder.
struct OutputBlock {
    vornImage_block* block = nullptr;
    int32_t channels = 0;
    int32_t unused = -1;
    size_t bytes = 0;

    OutputBlock() = default;
    OutputBlock(const OutputBlock&) = delete;
    OutputBlock& operator=(const OutputBlock&) = delete;
    ~OutputBlock();
};

// Image blocks above this size are rendered in bands of rows.
constexpr int64_t kBandBytes = 1610612736;

// The scene-time fraction of the shutter interval at which a pass samples (motion blur).
double passTimeFraction(int pass);

class SpinLock {
public:
    void lock();
    void unlock() { word_.store(0, std::memory_order_release); }

private:
    std::atomic<int32_t> word_{0};
};

class ImageSampler final : public vornImage_sampler {
public:
    ImageSampler();
    ~ImageSampler() override;

    const char* name() const override { return "gpupt"; }
    bool init(vornScene& scene) override;
    void update(vornScene& scene) override;
    void exit(vornScene& scene) override { shut_down(scene); }
    bool render(vornScene& scene) override { return render_image(scene) != 0; }
    // Continues from the sampler's own next pass unless pass is 1 (a restart); true while the
    // renderer works.
    bool render_frame(vornScene& scene, int pass, bool quick_start) override;
    void skip_frame(bool) override {}
    void set_region(int start_x, int end_x, int start_y, int end_y) override;
    bool get_frame(vornFrame& frame) override;  // keeps the lock until release_frame
    const unsigned char* get_byte_frame() override { return byte_buffer_; }
    const float* get_float_frame() override { return display_buffer_; }
    bool release_frame(vornFrame& frame) override;

    // exit with its answer: false when init has not run since the last exit.
    bool shut_down(vornScene& scene);
    // 1 when the image was not completed (unsupported, failed or stopped), 0 when it was.
    int render_image(vornScene& scene);

    GpuRenderer* renderer() const { return renderer_; }
    SceneUpdate* scene_update() const { return scene_update_; }
    const float* buffer_a() const { return buffer_a_; }
    const float* current_buffer() const { return current_buffer_; }
    const float* display_buffer() const { return display_buffer_; }
    bool rgba() const { return rgba_; }
    bool float_buffer() const { return float_buffer_; }
    bool failed() const { return failed_; }
    int frame_counter() const { return frame_counter_; }

private:
    void allocate_buffers();
    void interactive_step(vornScene& scene, int& pass, bool quick_start, bool& copied);
    void report_status(int status, vornScene& scene);
    void read_display(const vornOptions& options);
    void set_memory_text(vornScene& scene);
    void set_pass_time(vornScene& scene, int pass);
    int render_into_buffer(vornScene& scene, float* destination);
    int render_progressive(vornScene& scene);
    void show_preview(vornScene& scene, OutputBlock& holder, const float* preview, int rows, int columns);

    GpuRenderer* renderer_ = nullptr;
    void* block_ = nullptr;
    float* buffer_a_ = nullptr;
    float* buffer_b_ = nullptr;
    float* current_buffer_ = nullptr;
    float* display_buffer_ = nullptr;
    unsigned char* byte_buffer_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool rgba_ = true;
    bool float_buffer_ = true;
    std::atomic<bool> frame_ready_{false};
    bool needs_exit_ = false;
    bool failed_ = false;
    SpinLock lock_;
    SceneUpdate* scene_update_ = nullptr;
    float display_exponent_ = 1.0f;
    float display_scale_ = 1.0f;
    int32_t step_count_ = 0;
    int32_t frame_counter_ = 0;
    int32_t shown_frame_id_ = 0;
    int32_t next_pass_ = 0;
};

// Creates a sampler and adds it to the scene; the plug-in keeps it until the process ends.
void registerImageSampler(vornScene* scene);

}  // namespace vorn::gpupt
