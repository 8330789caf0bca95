// Image samplers: the base operations, the core's "progressive" sampler, and named renderers.

#include "vorn/image_sampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core_shaders.h"
#include "scene_impl.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/threads.h"

vornImage_sampler* vornImage_sampler::clone() {
    return nullptr;
}
void vornImage_sampler::free() {}
bool vornImage_sampler::init(vornScene&) {
    return true;
}
void vornImage_sampler::update(vornScene&) {}
void vornImage_sampler::exit(vornScene&) {}
bool vornImage_sampler::render(vornScene&) {
    return false;
}
bool vornImage_sampler::render_frame(vornScene&, int, bool) {
    return false;
}
void vornImage_sampler::skip_frame(bool) {}
void vornImage_sampler::set_region(int, int, int, int) {}
bool vornImage_sampler::get_frame(vornFrame&) {
    return false;
}
const unsigned char* vornImage_sampler::get_byte_frame() {
    return nullptr;
}
const float* vornImage_sampler::get_float_frame() {
    return nullptr;
}
bool vornImage_sampler::release_frame(vornFrame&) {
    return true;
}
const char* vornImage_sampler::name() const {
    return "";
}
vornImage_sampler::~vornImage_sampler() = default;

namespace vorn::core {
namespace {

// Zeroed memory for a frame's sums and means, taken from calloc: an evaluation's session sets
// its image up without rendering it, and writing zeros into a 1280 x 800 frame's 85 MB was most
// of that session's set-up (and unmapping them a good part of its end); the pages of calloc's
// large blocks are zero until a rendering first writes them.
template <typename T>
class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    ZeroedBuffer(const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
    ~ZeroedBuffer() { vorn_free(data_); }

    // False when the memory could not be had (the buffer is then empty).
    bool assign_zeros(size_t n) {
        vorn_free(data_);
        data_ = n ? static_cast<T*>(vorn_calloc(n, sizeof(T))) : nullptr;
        size_ = data_ ? n : 0;
        return data_ || n == 0;
    }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
};

// One sample per pixel and pass; a pass is cut into blocks, each block rendered by one thread,
// so a pixel is only ever touched by one thread within a frame. After each block its running
// mean goes to the output drivers: as a display update (show_block) in the passes before the
// last, as the finished image (output_block) in the last, so a writer sees every pixel once.
class Progressive : public vornImage_sampler {
public:
    bool init(vornScene& scene) override {
        scene_ = &scene;
        const vornOptions& o = scene.options;
        width_ = std::max(1, o.width);
        height_ = std::max(1, o.height);
        x0_ = std::clamp(region_[0] >= 0 ? region_[0] : o.region[0], 0, width_);
        y0_ = std::clamp(region_[2] >= 0 ? region_[2] : o.region[1], 0, height_);
        int x1 = region_[1] >= 0 ? region_[1] : o.region[2];
        int y1 = region_[3] >= 0 ? region_[3] : o.region[3];
        x1_ = x1 < 0 ? width_ : std::clamp(x1, x0_, width_);
        y1_ = y1 < 0 ? height_ : std::clamp(y1, y0_, height_);
        stride_ = std::max<int>(VORN_PIXEL_FLOATS, o.floats_per_pixel);
        const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        pass_ = 0;
        final_sent_.clear();
        if (!sum_.assign_zeros(n * static_cast<size_t>(stride_)) ||
            !mean_.assign_zeros(n * static_cast<size_t>(stride_))) {
            sum_.assign_zeros(0);
            mean_.assign_zeros(0);
            vorn_error("No memory for a frame of %d x %d pixels\n", width_, height_);
            return false;
        }
        return true;
    }

    void update(vornScene& scene) override { init(scene); }

    bool render(vornScene& scene) override {
        // Without its frame the rendering ends as if stopped.
        if ((scene_ != &scene || sum_.empty()) && !init(scene)) return true;
        const int passes = std::max(1, scene.options.samples);
        for (int pass = pass_; pass < passes; ++pass) {
            if (!render_frame(scene, pass, false)) {
                // A stopped rendering still hands its accumulated image to the writers, once
                // per pixel: the blocks of the last pass not delivered yet.
                if (pass_ > 0) deliver_rest(scene);
                return true;
            }
        }
        vorn_progress_set(&scene, 1.0f);
        return false;
    }

    bool render_frame(vornScene& scene, int pass, bool) override {
        if (stopped(scene)) return false;
        vornIllum_api* module = scene.illum ? scene.illum : scene.impl->core_module.get();
        module->init_frame(scene);
        const int block = block_edge(std::max(1, scene.options.block_size), x1_ - x0_, y1_ - y0_,
                                     vorn_thread_count(&scene));
        const int bx = (x1_ - x0_ + block - 1) / block, by = (y1_ - y0_ + block - 1) / block;
        const int blocks = bx * by;
        const int passes = std::max(1, scene.options.samples);
        // The passes before the last are display updates; the last pass's blocks are the
        // finished image, which every driver gets once.
        const bool final_pass = pass >= passes - 1;
        if (final_pass) start_final(block, bx, blocks);
        std::atomic<int> next{0}, done{0};
        const int threads = std::max(1, std::min(vorn_thread_count(&scene), blocks));
        ensure_slots(scene, threads);
        auto work = [&](int worker) {
            vornRay* base =
                vorn_get_primary_ray(&scene, slots_[static_cast<size_t>(worker)], VORN_RAY_CAMERA);
            if (!base) return;
            for (;;) {
                const int b = next.fetch_add(1);
                if (b >= blocks || stopped(scene)) break;
                const int tx = x0_ + (b % bx) * block, ty = y0_ + (b / bx) * block;
                const int w = std::min(block, x1_ - tx), h = std::min(block, y1_ - ty);
                render_block(scene, *base, module, pass, tx, ty, w, h, final_pass);
                if (final_pass) final_sent_[static_cast<size_t>(b)] = 1;
                const int d = done.fetch_add(1) + 1;
                vorn_progress_set(&scene, (pass + float(d) / blocks) / passes);
            }
            vorn_release_primary_ray(&scene, base);
        };
        if (threads == 1) {
            work(0);
        } else {
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
            for (auto& t : pool) t.join();
        }
        module->exit_frame(scene);
        if (done.load() < blocks || stopped(scene)) return false;
        pass_ = pass + 1;
        return true;
    }

    void set_region(int sx, int ex, int sy, int ey) override {
        region_[0] = sx, region_[1] = ex, region_[2] = sy, region_[3] = ey;
    }

    bool get_frame(vornFrame& frame) override {
        frame.sampler = this;
        frame.width = width_;
        frame.height = height_;
        frame.pass = pass_;
        frame.floats_per_pixel = stride_;
        frame.pixels = mean_.data();
        return !mean_.empty();
    }
    const float* get_float_frame() override { return mean_.empty() ? nullptr : mean_.data(); }
    // The mean as 8-bit RGBA (colours clamped to 0..1, alpha 255), rows top to bottom; valid
    // until the next call.
    const unsigned char* get_byte_frame() override {
        if (mean_.empty()) return nullptr;
        const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        bytes_.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) {
                const float v = std::clamp(mean_[i * static_cast<size_t>(stride_) + c], 0.0f, 1.0f);
                bytes_[i * 4 + c] = static_cast<unsigned char>(v * 255.0f + 0.5f);
            }
            bytes_[i * 4 + 3] = 255;
        }
        return bytes_.data();
    }
    const char* name() const override { return "progressive"; }

    void exit(vornScene& scene) override {
        for (int s : slots_) vorn_scene_thread_exit(&scene, s);
        slots_.clear();
    }

protected:
    bool initialised_for(const vornScene& scene) const { return scene_ == &scene && !sum_.empty(); }

private:
    bool stopped(vornScene& scene) {
        if (scene.stop_request.load()) return true;
        // A driver that reports event 4 asks for the rendering to stop.
        vornOutput_event event{0, 0};
        if (vorn_output_poll_event(&scene, &event) && event.code == VORN_OUTPUT_EVENT_STOP) {
            vorn_stop_request(&scene);
            return true;
        }
        return false;
    }

    // The block edge for an image region: the configured one, made smaller (down to 4 pixels)
    // until there are four blocks per thread, so that all threads work on a small image too.
    // Pixels have streams of their own, so the image does not depend on the blocks.
    static int block_edge(int configured, int width, int height, int threads) {
        const double area =
            static_cast<double>(std::max(0, width)) * static_cast<double>(std::max(0, height));
        const int fit = static_cast<int>(std::sqrt(area / (4.0 * std::max(1, threads))));
        return std::clamp(fit, std::min(configured, 4), configured);
    }

    void ensure_slots(vornScene& scene, int n) {
        while (static_cast<int>(slots_.size()) < n) {
            const int s = vorn_thread_id_get(&scene);
            vorn_scene_thread_init(&scene, s);
            slots_.push_back(s);
        }
    }

    // The tiling of the last pass and which of its blocks went out.
    void start_final(int block, int bx, int blocks) {
        final_block_ = block;
        final_bx_ = bx;
        final_sent_.assign(static_cast<size_t>(blocks), 0);
    }

    void deliver_rest(vornScene& scene) {
        const int passes = std::max(1, scene.options.samples);
        if (pass_ < passes - 1 || final_sent_.empty()) {
            // The last pass never began: its tiling as it would have been.
            const int block = block_edge(std::max(1, scene.options.block_size), x1_ - x0_, y1_ - y0_,
                                         vorn_thread_count(&scene));
            const int bx = (x1_ - x0_ + block - 1) / block, by = (y1_ - y0_ + block - 1) / block;
            start_final(block, bx, bx * by);
        }
        for (size_t b = 0; b < final_sent_.size(); ++b) {
            if (final_sent_[b]) continue;
            const int tx = x0_ + static_cast<int>(b % static_cast<size_t>(final_bx_)) * final_block_;
            const int ty = y0_ + static_cast<int>(b / static_cast<size_t>(final_bx_)) * final_block_;
            const int w = std::min(final_block_, x1_ - tx), h = std::min(final_block_, y1_ - ty);
            const size_t bytes =
                sizeof(vornImage_block) + sizeof(float) * static_cast<size_t>(w * h * stride_);
            auto* block = static_cast<vornImage_block*>(vorn_malloc(bytes));
            if (!block) continue;
            *block = vornImage_block{tx, ty, w, h};
            float* out = block->pixels();
            for (int y = ty; y < ty + h; ++y) {
                const float* m =
                    &mean_[(static_cast<size_t>(y) * width_ + tx) * static_cast<size_t>(stride_)];
                std::memcpy(out + static_cast<size_t>(y - ty) * w * stride_, m,
                            sizeof(float) * static_cast<size_t>(w * stride_));
            }
            vorn_output_block(&scene, block);
            vorn_free(block);
            final_sent_[b] = 1;
        }
    }

    void render_block(vornScene& scene, vornRay& base, vornIllum_api* module, int pass, int tx, int ty, int w,
                      int h, bool final_pass) {
        vornCamera* camera = vorn_camera_get(&scene);
        vornShader* pixel_shader = camera ? camera->pixel : nullptr;
        // The pass shader of an offline rendering fills the channels beyond the first three.
        const PixelBuffer* passes = camera ? dynamic_cast<const PixelBuffer*>(camera->output) : nullptr;
        float v[kMaxStride] = {};
        const int stride = std::min(stride_, kMaxStride);
        const size_t bytes = sizeof(vornImage_block) + sizeof(float) * static_cast<size_t>(w * h * stride_);
        auto* block = static_cast<vornImage_block*>(vorn_malloc(bytes));
        if (!block) return;
        *block = vornImage_block{tx, ty, w, h};
        float* out = block->pixels();
        for (int y = ty; y < ty + h; ++y) {
            for (int x = tx; x < tx + w; ++x) {
                vornRay& ray = base;
                ray.release_scratch();
                // Each pixel and pass its own stream: an image does not depend on which thread
                // rendered which block.
                if (ray.random) ray.random->seed(pixel_seed(x, y, pass, scene.options.image_seed), 0);
                double* acc = &sum_[(static_cast<size_t>(y) * width_ + x) * static_cast<size_t>(stride_)];
                vornColor lens{1.0f, 1.0f, 1.0f};
                vornColor c, extra;
                float alpha = 0.0f;
                bool passes_done = false;
                if (vorn_make_primary_ray(&scene, ray, x, y, ray.uniform(), ray.uniform(), &lens)) {
                    ray.pixel_x = x;
                    ray.pixel_y = y;
                    ray.sample_index = pass;
                    module->compute_radiance(c, ray);
                    c *= lens;
                    alpha = ray.hit ? 1.0f : 0.0f;
                    if (pixel_shader && ray.hit) pixel_shader->evaluate(extra, ray);
                    if (passes) {
                        passes->fill_passes(v + VORN_PIXEL_EXTRA, stride - VORN_PIXEL_EXTRA, ray);
                        passes_done = true;
                    }
                }
                if (!passes_done) {
                    for (int k = VORN_PIXEL_FLOATS; k < stride; ++k) v[k] = 0.0f;
                    v[4] = extra.r, v[5] = extra.g, v[6] = extra.b;
                }
                v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = alpha;
                for (int k = 0; k < stride; ++k) acc[k] += std::isfinite(v[k]) ? v[k] : 0.0f;
                const double inv = 1.0 / (pass + 1);
                float* m = &mean_[(static_cast<size_t>(y) * width_ + x) * static_cast<size_t>(stride_)];
                float* o = out + (static_cast<size_t>(y - ty) * w + (x - tx)) * static_cast<size_t>(stride_);
                for (int k = 0; k < stride; ++k) m[k] = o[k] = static_cast<float>(acc[k] * inv);
                for (int k = stride; k < stride_; ++k) m[k] = o[k] = 0.0f;
            }
        }
        if (final_pass)
            vorn_output_block(&scene, block);
        else
            vorn_output_show_block(&scene, block);
        vorn_free(block);
    }

    static uint64_t pixel_seed(int x, int y, int pass, uint32_t seed) {
        uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) ^ static_cast<uint32_t>(y);
        h ^= static_cast<uint64_t>(static_cast<uint32_t>(pass)) * 0x9E3779B97F4A7C15ULL;
        h ^= static_cast<uint64_t>(seed) * 0xD6E8FEB86659FD93ULL;
        // SplitMix64 finaliser.
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
        return h ^ (h >> 31);
    }

    static constexpr int kMaxStride = 64;
    vornScene* scene_ = nullptr;
    int width_ = 0, height_ = 0, x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, stride_ = VORN_PIXEL_FLOATS;
    int region_[4] = {-1, -1, -1, -1};
    int pass_ = 0;
    int final_block_ = 1, final_bx_ = 1;
    std::vector<char> final_sent_;
    ZeroedBuffer<double> sum_;
    ZeroedBuffer<float> mean_;
    std::vector<unsigned char> bytes_;
    std::vector<int> slots_;
};

// The real-time sampler "rtrt": the progressive sampler driven pass by pass by a render thread
// that counts passes from 1 and restarts at 1. Each clone has its own frame; a frame handed out
// by get_frame stays locked (the sampler does not write it) until release_frame.
class Rtrt final : public Progressive {
public:
    explicit Rtrt(bool is_clone = false) : clone_(is_clone) {}
    vornImage_sampler* clone() override { return new Rtrt(true); }
    void free() override {
        if (clone_) delete this;
    }
    const char* name() const override { return "rtrt"; }
    void skip_frame(bool skip) override { skip_.store(skip); }
    bool render_frame(vornScene& scene, int pass, bool single) override {
        std::lock_guard<std::recursive_mutex> lock(frame_mutex_);
        if (pass <= 1 || !initialised_for(scene)) init(scene);
        if (skip_.load()) return false;
        return Progressive::render_frame(scene, pass - 1, single);
    }
    bool get_frame(vornFrame& frame) override {
        frame_mutex_.lock();
        const bool ok = Progressive::get_frame(frame);
        frame.flags |= VORN_FRAME_NEW_PASS;
        return ok;
    }
    bool release_frame(vornFrame& frame) override {
        if (frame.sampler != this) return false;
        frame.sampler = nullptr;
        frame_mutex_.unlock();
        return true;
    }
    // The copy is made while no pass writes the frame; a caller holding a frame may ask too.
    const unsigned char* get_byte_frame() override {
        std::lock_guard<std::recursive_mutex> lock(frame_mutex_);
        return Progressive::get_byte_frame();
    }

private:
    bool clone_ = false;
    std::atomic<bool> skip_{false};
    std::recursive_mutex frame_mutex_;
};

// The offline sampler of the custom renderers: the progressive refinement of a final image,
// under the name those renderers look for.
class AdaptiveProgressive final : public Progressive {
public:
    const char* name() const override { return "adaptive_progressive"; }
};

}  // namespace

std::unique_ptr<vornIllum_api> make_core_module();
vornIllum_api* make_named_module(vornScene* scene, const char* name);

void create_render_services(vornScene* scene) {
    register_core_shaders(scene);
    register_core_outputs(scene);
    scene->impl->progressive = std::make_unique<Progressive>();
    scene->impl->core_module = make_core_module();
    scene->impl->image_samplers.push_back(scene->impl->progressive.get());
    scene->impl->rtrt = std::make_unique<Rtrt>();
    scene->impl->image_samplers.push_back(scene->impl->rtrt.get());
    scene->impl->adaptive = std::make_unique<AdaptiveProgressive>();
    scene->impl->image_samplers.push_back(scene->impl->adaptive.get());
    // The path tracer under the names the real-time interface asks for.
    vornIllum_api* globillum = make_named_module(scene, "globillum");
    make_named_module(scene, "realtime_rtrt");
    make_named_module(scene, "custom_rtrt");
    vorn_add_renderer(scene, "globillum", globillum, scene->impl->progressive.get());
    // The output drivers of the plug-in replace the core's own of the same name.
    vorn_load_shared_library(scene, VORN_OUTPUT_PLUGIN, true);
    vorn_load_shared_library(scene, VORN_INPUT_PLUGIN, true);
}

}  // namespace vorn::core

vornImage_sampler* vorn_find_image_sampler(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    for (vornImage_sampler* s : scene->impl->image_samplers)
        if (std::strcmp(s->name(), name) == 0) return s;
    return nullptr;
}

bool vorn_add_image_sampler(vornScene* scene, vornImage_sampler* sampler) {
    if (!scene || !scene->impl || !sampler) return false;
    auto& list = scene->impl->image_samplers;
    if (std::find(list.begin(), list.end(), sampler) == list.end()) list.push_back(sampler);
    return true;
}

bool vorn_set_image_sampler(vornScene* scene, vornImage_sampler* sampler) {
    if (!scene || !scene->impl) return false;
    scene->impl->image_sampler = sampler;
    return true;
}

vornImage_sampler* vorn_get_image_sampler(vornScene* scene) {
    return scene && scene->impl ? scene->impl->image_sampler : nullptr;
}

bool vorn_add_renderer(vornScene* scene, const char* name, vornIllum_api* module,
                       vornImage_sampler* sampler) {
    if (!scene || !scene->impl || !name) return false;
    scene->impl->renderers[name] = {module, sampler};
    return true;
}

bool vorn_use_renderer(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return false;
    auto it = scene->impl->renderers.find(name);
    if (it == scene->impl->renderers.end()) return false;
    if (it->second.module) scene->illum = it->second.module;
    if (it->second.sampler) scene->impl->image_sampler = it->second.sampler;
    return true;
}

int vorn_renderer_count(vornScene* scene) {
    return scene && scene->impl ? static_cast<int>(scene->impl->renderers.size()) : 0;
}

const char* vorn_renderer_name(vornScene* scene, int index) {
    if (!scene || !scene->impl || index < 0) return nullptr;
    for (auto& [name, renderer] : scene->impl->renderers)
        if (index-- == 0) return name.c_str();
    return nullptr;
}
