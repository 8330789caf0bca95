/*
 * Runs the GPU renderer for the interactive view and hands its image to the display. init prepares
 * the renderer, the host buffers and the scene-update object; render_frame then renders passes and
 * from time to time copies the accumulated image to the host, and get_frame describes that copy.
 * Two host buffers trade places at a restart, so the old image can stay on display while the new
 * one starts. A renderer status other than 1 sets failed_, after which render_frame refuses to
 * work; init clears it.
 */
#include "image_sampler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "byte_conversion.h"
#include "scene_update.h"
#include "solmere_cuda/cuda_api.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace vorn::gpupt {

namespace {

// The time of the last host copy of an interactive step, for the whole process.
double g_last_copy = -1.0;

// Destroys this process's CUDA allocations and state on each device, so callers delete the
// renderer first.
void resetAllDevices() {
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess) return;
    for (int device = 0; device < count; ++device) {
        cudaSetDevice(device);
        cudaDeviceReset();
    }
}

inline void pause_once() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

OutputBlock::~OutputBlock() {
    std::free(block);
}

void SpinLock::lock() {
    for (int attempt = 0;; ++attempt) {
        // Set again on each attempt, since a failed exchange overwrites it with the value found.
        // The lock is not recursive: a thread that takes it twice spins forever.
        int32_t expected = 0;
        if (word_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
        // The first ten attempts pause once to react quickly; later ones pause 50 times to put
        // less load on the contended word.
        const int pauses = attempt < 10 ? 1 : 50;
        for (int i = 0; i < pauses; ++i) pause_once();
    }
}

double passTimeFraction(int pass) {
    // Unsigned wraparound and the 31-bit mask keep the result in [0, 1) for any pass. Pass 0 gives
    // 817401374 / 2^31, about 0.381; pass 1 goes below zero, wraps, and gives about 0.968.
    const uint32_t u = (817401374u - static_cast<uint32_t>(pass) * 886363608u) & 0x7fffffffu;
    return static_cast<double>(u) * (1.0 / 2147483648.0);
}

ImageSampler::ImageSampler() = default;
ImageSampler::~ImageSampler() = default;

void ImageSampler::report_status(int status, vornScene& scene) {
    if (vornRT_api* api = vorn_get_rt_api(&scene))
        api->feedback_event_push(new vornRT_gpu_status_event(status));
}

void ImageSampler::read_display(const vornOptions& options) {
    display_scale_ = options.exposure;
    // A gamma of 2.2 gives an exponent of about 0.4545; zero or a negative gamma falls back to 1,
    // which also avoids a division by zero.
    display_exponent_ = options.gamma > 0.0f ? 1.0f / options.gamma : 1.0f;
}

// Frees the old buffers, which a displayed frame may still point to, so init and update call it
// under the lock. The size and float_buffer_ must be set beforehand.
void ImageSampler::allocate_buffers() {
    vorn_note("Allocate new frame buffers %d x %d\n", width_, height_);
    vorn_free(byte_buffer_);
    byte_buffer_ = nullptr;
    vorn_free_aligned(block_);
    block_ = nullptr;
    buffer_a_ = buffer_b_ = current_buffer_ = display_buffer_ = nullptr;
    const size_t width = width_ > 0 ? static_cast<size_t>(width_) : 0;
    const size_t height = height_ > 0 ? static_cast<size_t>(height_) : 0;
    // Bytes of one buffer at four floats a pixel, with three spare rows: 1920 x 1080 gives 1083 x
    // 1920 x 16 = 33269760. Both buffers share one block, so block_ is the only pointer to free.
    const size_t half = (height + 3) * width * 16;
    block_ = vorn_malloc2_aligned(2 * half + 64, 4, 64);
    if (!block_) {
        vorn_critical("Cannot allocate frame buffers %d x %d\n", width_, height_);
        return;
    }
    buffer_a_ = static_cast<float*>(block_);
    buffer_b_ = buffer_a_ + half / sizeof(float);
    current_buffer_ = display_buffer_ = buffer_a_;
    // Only the buffer displayed first is cleared; buffer_b_ is the target of a read_frame before
    // it goes on display.
    std::memset(buffer_a_, 0, width * height * 16);
    if (!float_buffer_) byte_buffer_ = static_cast<unsigned char*>(vorn_malloc(width * height * 3));
}

bool ImageSampler::init(vornScene& scene) {
    lock_.lock();
    // A renderer in status 3 is thrown away instead of resized, so that the creation step further
    // down builds a new one on freshly reset devices.
    if (renderer_ && renderer_->status() == 3) {
        renderer_->exit(&scene);
        delete renderer_;
        renderer_ = nullptr;
        resetAllDevices();
    }
    lock_.unlock();

    // Set before anything below can fail, so that shut_down still cleans up after an unsuccessful
    // init.
    needs_exit_ = true;
    failed_ = false;
    vornOptions& options = scene.options;
    options.progressive_flags[0] = options.progressive_flags[1] = 1;
    read_display(options);
    float_buffer_ = options.float_output != 0;
    rgba_ = options.alpha_output != 0;
    if (rgba_ && !float_buffer_) {
        vorn_critical("Can only use rgba mode with floating point frame buffer\n");
        rgba_ = false;
    }
    vorn_options_update(&options);
    vorn_render_update(&scene);
    options.gpu_mode = 1;
    width_ = options.width;
    height_ = options.height;
    frame_ready_ = false;

    lock_.lock();
    if (!renderer_) {
        renderer_ = createGpuRenderer(scene);
        if (renderer_ && options.application_buffer) renderer_->set_render_mode(2);
        if (!renderer_) {
            report_status(5, scene);
            failed_ = true;
            lock_.unlock();
            return false;
        }
        renderer_->init(&scene);
    } else {
        renderer_->resize(&scene, width_, height_);
    }
    lock_.unlock();

    // Covers both a new and a resized renderer. A failing one is kept, which lets the next init
    // see status 3 and replace it.
    if (const int status = static_cast<int>(renderer_->status()); status != 1) {
        report_status(status, scene);
        failed_ = true;
        return false;
    }
    // With an application buffer no host buffers are allocated here; while current_buffer_ is
    // null, interactive_step skips the host copy.
    if (!options.application_buffer) {
        lock_.lock();
        allocate_buffers();
        lock_.unlock();
    }
    if (!scene_update_) {
        scene_update_ = new SceneUpdate;
    } else {
        // An object kept from an earlier init must report everything as changed, because the scene
        // may differ from the one it last described.
        scene_update_->mark_full_refresh();
        scene_update_->mark_camera_changed();
        scene_update_->mark_view_changed();
    }
    if (vornRT_api* api = vorn_get_rt_api(&scene)) api->scene_update_class_set(scene_update_);
    renderer_->set_scene_changes(scene_update_);
    return true;
}

void ImageSampler::update(vornScene& scene) {
    if (!renderer_) return;
    vornOptions& options = scene.options;
    // Waits for a frame that is still between get_frame and release_frame, as the code below may
    // free the buffers it points to.
    lock_.lock();
    bool reallocate = false;
    if ((options.alpha_output != 0) != rgba_) {
        rgba_ = options.alpha_output != 0;
        reallocate = true;
    }
    if ((options.float_output != 0) != float_buffer_) {
        float_buffer_ = options.float_output != 0;
        allocate_buffers();
    }
    if (rgba_ && !float_buffer_) {
        vorn_critical("Can only use rgba mode with floating point frame buffer\n");
        rgba_ = false;
    }
    read_display(options);
    renderer_->resize(&scene, options.width, options.height);
    if (scene_update_) {
        scene_update_->begin_update();
        scene_update_->mark_view_changed();
        scene_update_->end_update();
    }
    if (options.width != width_) {
        width_ = options.width;
        reallocate = true;
    }
    // Comes after the width has been stored, so a change of both dimensions needs just one
    // allocation here.
    if (options.height != height_) {
        height_ = options.height;
        allocate_buffers();
    } else if (reallocate) {
        allocate_buffers();
    }
    lock_.unlock();
}

// Answers false without touching anything when init has not run since the last call, so calling it
// twice is harmless.
bool ImageSampler::shut_down(vornScene& scene) {
    if (!needs_exit_) return false;
    needs_exit_ = false;
    lock_.lock();
    if (renderer_) {
        // Read before the renderer is deleted, because the decision to reset the devices comes
        // afterwards.
        const int status = static_cast<int>(renderer_->status());
        renderer_->exit(&scene);
        delete renderer_;
        renderer_ = nullptr;
        if (status != 1) resetAllDevices();
    }
    frame_ready_ = false;
    lock_.unlock();
    if (scene_update_) {
        // The RT API was given this raw pointer by init, so it is withdrawn before the object is
        // deleted.
        if (vornRT_api* api = vorn_get_rt_api(&scene)) api->scene_update_class_set(nullptr);
        delete scene_update_;
        scene_update_ = nullptr;
    }
    vorn_free_aligned(block_);
    vorn_free(byte_buffer_);
    block_ = nullptr;
    byte_buffer_ = nullptr;
    buffer_a_ = buffer_b_ = current_buffer_ = display_buffer_ = nullptr;
    return true;
}

// The bounds are ignored here; only the fact that the region changed is passed on.
void ImageSampler::set_region(int, int, int, int) {
    if (scene_update_) scene_update_->mark_region_changed();
}

bool ImageSampler::render_frame(vornScene& scene, int pass, bool quick_start) {
    if (!renderer_ || failed_) return false;
    // Apart from 1, the caller's pass number has no effect. next_pass_ starts at 0, so the first
    // call restarts too.
    const bool restart = pass == 1 || next_pass_ < 1;
    int current = restart ? 1 : next_pass_;
    // A restart swaps in two calls. With A current, pass 1 displays A and renders into B; the next
    // call finds the two different and displays B. From then on both pointers are B until another
    // restart.
    if (restart || current_buffer_ != display_buffer_) {
        // The display thread may hold the displayed buffer between get_frame and release_frame.
        lock_.lock();
        ++frame_counter_;
        display_buffer_ = current_buffer_;
        if (restart) {
            step_count_ = 0;
            current_buffer_ = current_buffer_ == buffer_a_ ? buffer_b_ : buffer_a_;
        }
        lock_.unlock();
        renderer_->set_output_target(0);
    }
    bool copied = false;
    interactive_step(scene, current, quick_start, copied);
    next_pass_ = current;
    if (copied) frame_ready_ = true;
    const int status = static_cast<int>(renderer_->status());
    if (status == 1) return true;
    report_status(status, scene);
    failed_ = true;
    return false;
}

void ImageSampler::interactive_step(vornScene& scene, int& pass, bool quick_start, bool& copied) {
    renderer_->set_render_mode(0);
    int rendered = 0;
    // Early steps of a quick start repeat passes until 0.05 seconds are over. At 20 ms a pass the
    // checks see 20, 40 and 60 ms, so three passes run and pass advances by 3. wait_frame is
    // inside the loop so that the time covers finished passes.
    if (quick_start && step_count_ <= 1) {
        const double start = vorn_get_time();
        do {
            renderer_->render(&scene, pass + rendered, -1, -1);
            renderer_->wait_frame();
            ++rendered;
        } while (vorn_get_time() - start < 0.05 && renderer_->status() == 1);
    } else {
        renderer_->render(&scene, pass, -1, -1);
        rendered = 1;
    }
    const double now = vorn_get_time();
    // The first two steps after a restart copy at once, later ones only when more than 0.2 seconds
    // have gone by. The time is shared by the process, so a copy by another sampler also delays
    // this one.
    if ((step_count_ <= 1 || now - g_last_copy > 0.2) && current_buffer_) {
        g_last_copy = now;
        // The lock is needed only when the target is on display; right after a restart it is the
        // hidden buffer.
        if (current_buffer_ == display_buffer_) {
            lock_.lock();
            renderer_->read_frame(&scene, current_buffer_);
            lock_.unlock();
        } else {
            renderer_->read_frame(&scene, current_buffer_);
        }
        shown_frame_id_ = frame_counter_;
        uint32_t freeMB = 0, totalMB = 0;
        renderer_->memory_info(&freeMB, &totalMB);
        if (vornRT_api* api = vorn_get_rt_api(&scene)) {
            // The program's memory display reads bytes.
            vornRT_settings record;
            // Megabytes become bytes by a shift of 20, widened to 64 bits first: 8192 total and
            // 6144 free give 2048 << 20 = 2147483648 used. Free above total counts as 0 instead of
            // wrapping.
            const uint64_t used = static_cast<uint64_t>(totalMB > freeMB ? totalMB - freeMB : 0) << 20;
            const uint64_t total = static_cast<uint64_t>(totalMB) << 20;
            record.value.u64 = used;
            std::memcpy(reinterpret_cast<char*>(&record) + 48, &total, sizeof total);
            api->settings_set(&record, VORN_RT_SETTINGS_GPU_MEMORY);
        }
        copied = true;
    }
    ++step_count_;
    pass += rendered;
}

bool ImageSampler::get_frame(vornFrame& frame) {
    // This path returns without the lock, so release_frame may be called only after a true result.
    if (!frame_ready_) return false;
    lock_.lock();
    frame.sampler = this;
    frame.width = width_;
    frame.height = height_;
    frame.channels = rgba_ ? 4 : 3;
    frame.albedo_channels = 4;
    frame.normal_channels = 3;
    // next_pass_ is already one past the last pass rendered.
    frame.pass = next_pass_ - 1;
    uint32_t flags = VORN_FRAME_GPU;
    const bool on_device = renderer_ && renderer_->output_target() == 1;
    if (on_device) {
        frame.data = renderer_->output_buffer();
        frame.albedo = renderer_->albedo_buffer();
        frame.normals = nullptr;
        frame.pixels = nullptr;
        flags |= VORN_FRAME_FLOAT | VORN_FRAME_DEVICE;
    } else if (float_buffer_) {
        frame.data = display_buffer_;
        frame.pixels = display_buffer_;
        frame.floats_per_pixel = 4;
        frame.albedo = renderer_ ? renderer_->download_albedo() : nullptr;
        frame.normals = renderer_ ? renderer_->download_normal() : nullptr;
        flags |= VORN_FRAME_FLOAT;
    } else {
        // Bytes are converted only when a frame is fetched, with the exposure and gamma last read
        // from the options.
        if (display_buffer_ && byte_buffer_)
            convertToBytes(
                display_buffer_, byte_buffer_,
                static_cast<size_t>(width_ > 0 ? width_ : 0) * static_cast<size_t>(height_ > 0 ? height_ : 0),
                display_scale_, display_exponent_);
        frame.data = byte_buffer_;
        frame.pixels = nullptr;
        frame.albedo = nullptr;
        frame.normals = nullptr;
    }
    frame.element_size = (flags & VORN_FRAME_FLOAT) ? frame.channels * 4 : frame.channels;
    frame.flags = flags;
    frame.frame_id = shown_frame_id_;
    // Each host copy is handed out once; further calls answer false until render_frame makes
    // another.
    frame_ready_ = false;
    return true;
}

bool ImageSampler::release_frame(vornFrame&) {
    lock_.unlock();
    return true;
}

void registerImageSampler(vornScene* scene) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<ImageSampler>> samplers;
    std::lock_guard<std::mutex> lock(mutex);
    // The scene gets a raw pointer. Holding samplers by unique_ptr keeps their addresses fixed
    // when the vector grows.
    samplers.push_back(std::make_unique<ImageSampler>());
    vorn_add_image_sampler(scene, samplers.back().get());
}

}  // namespace vorn::gpupt
