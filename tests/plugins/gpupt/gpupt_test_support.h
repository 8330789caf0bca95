#pragma once
// The GPU path tracer's tests: a scripted renderer in place of the GPU back end, a fake clock
// for the core's time source, an RT API that records what the sampler tells it, and simulated
// CUDA devices.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image_sampler.h"
#include "renderer_creation.h"
#include "scene_update.h"
#include "solmere_cuda/cuda_sim.h"
#include "test_rt_api.h"
#include "vorn/output_driver.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

namespace gpupt_test {

// The core's clock while a test runs: vorn_sleep advances it; a pause ends after pause_sleeps.
struct FakeClock {
    static inline double now = 100.0;
    static inline vornScene* paused_scene = nullptr;
    static inline int pause_sleeps = 0;
    static double read() { return now; }
    static void sleep(int ms) {
        now += ms / 1000.0;
        if (paused_scene && --pause_sleeps <= 0) paused_scene->pause_request.store(0);
    }
    FakeClock() {
        now = 100.0;
        paused_scene = nullptr;
        vorn_set_time_source(&FakeClock::read, &FakeClock::sleep);
    }
    ~FakeClock() { vorn_set_time_source(nullptr, nullptr); }
};

// What the scripted renderers of a test did (outlives each renderer).
struct RendererLog {
    int created = 0;
    int destroyed = 0;
    int inits = 0;
    int exits = 0;
    int read_frames = 0;
    std::vector<int> passes;              // every render call's pass
    std::vector<double> pass_times;       // the scene time at each render call
    std::vector<size_t> passes_at_block;  // passes rendered when each block was written
    std::vector<vornImage_block> blocks;  // the block of every read_frame_image
    std::vector<float*> buffers;          // destinations of read_frame_region
    std::vector<int> region_modes;
    std::vector<void*> changes;
    std::vector<std::string> calls;
};

class ScriptedRenderer final : public vorn::gpupt::GpuRenderer {
public:
    struct Script {
        vornGPU_status_word status_after_init = 1;
        int fail_at_pass = 0;  // the status becomes fail_status at this pass
        vornGPU_status_word fail_status = 3;
        double seconds_per_pass = 0.01;
        int stop_at_pass = 0;  // asks the scene to stop at this pass
        float value = 0.5f;    // the pixels read_frame writes
        uint32_t free_mb = 300, total_mb = 1000;
        int output_target = 0;
    };
    ScriptedRenderer(RendererLog& log, const Script& script) : log_(log), script_(script) { ++log_.created; }
    ~ScriptedRenderer() override { ++log_.destroyed; }

    void init(vornScene* scene) override {
        ++log_.inits;
        status_ = script_.status_after_init;
        width_ = scene->options.width;
        height_ = scene->options.height;
    }
    void compile_pass_programs(vornScene*) override { log_.calls.push_back("build_programs"); }
    void exit(vornScene*) override { ++log_.exits; }
    void render(vornScene* scene, int pass, int, int) override {
        log_.passes.push_back(pass);
        log_.pass_times.push_back(scene->options.animation_time);
        FakeClock::now += script_.seconds_per_pass;
        if (pass == script_.fail_at_pass) status_ = script_.fail_status;
        if (pass == script_.stop_at_pass) vorn_stop_request(scene);
    }
    void resize(vornScene*, int width, int height) override {
        width_ = width;
        height_ = height;
        log_.calls.push_back("resize");
    }
    void read_frame(vornScene*, float* host) override {
        ++log_.read_frames;
        for (size_t i = 0; i < size_t(width_) * height_ * 4; ++i) host[i] = script_.value;
    }
    void read_frame_image(vornScene*, void* holder) override {
        log_.blocks.push_back(*static_cast<vorn::gpupt::OutputBlock*>(holder)->block);
        log_.passes_at_block.push_back(log_.passes.size());
    }
    void read_frame_region(vornScene*, float* destination) override { log_.buffers.push_back(destination); }
    void set_scene_changes(void* changes) override { log_.changes.push_back(changes); }
    void memory_info(uint32_t* freeMB, uint32_t* totalMB) override {
        *freeMB = script_.free_mb;
        *totalMB = script_.total_mb;
    }
    vornGPU_status_word status() const override { return status_; }
    void set_render_mode(int32_t mode) override { log_.region_modes.push_back(mode); }
    void set_output_target(int32_t target) override { target_ = target; }
    int32_t output_target() const override { return script_.output_target ? script_.output_target : target_; }
    void* output_buffer() const override { return const_cast<float*>(albedo_); }
    void* albedo_buffer() const override { return const_cast<float*>(albedo_ + 4); }
    float* download_albedo() override { return albedo_; }
    float* download_normal() override { return normals_; }

    vornGPU_status_word status_ = 0;

private:
    RendererLog& log_;
    Script script_;
    int width_ = 0, height_ = 0;
    int32_t target_ = 0;
    float albedo_[8] = {};
    float normals_[3] = {};
};

// An RT API that keeps the records, events and scene-update record the sampler hands it.
class RecordingRtApi final : public vorn_test::NullRtApi {
public:
    ~RecordingRtApi() override {
        for (vornRT_feedback_event* e : events) delete e;
    }
    bool render_options_get(vornRT_render_options& options) override {
        options.render_raw = raw;
        options.render_raw_block = raw_block;
        return true;
    }
    bool settings_set(const vornRT_settings* block, unsigned kind) override {
        settings.push_back({kind, *block});
        return true;
    }
    void feedback_event_push(vornRT_feedback_event* event) override { events.push_back(event); }
    void scene_update_class_set(scene_update_class* record) override { update = record; }
    scene_update_class* scene_update_class_get() override { return update; }

    // The status events pushed so far (code, status).
    std::vector<std::pair<int, int>> statusEvents() const {
        std::vector<std::pair<int, int>> out;
        for (vornRT_feedback_event* e : events)
            out.emplace_back(e->code, static_cast<vornRT_gpu_status_event*>(e)->status);
        return out;
    }

    struct Settings {
        unsigned kind;
        vornRT_settings block;
    };
    std::vector<Settings> settings;
    std::vector<vornRT_feedback_event*> events;
    scene_update_class* update = nullptr;
    uint8_t raw = 0;
    vornImage_block* raw_block = nullptr;
};

// Simulated devices for one test (none: the machine without a driver).
struct SimDevices {
    explicit SimDevices(std::vector<cuda_sim::Device> devices) { cuda_sim::configure(devices); }
    ~SimDevices() { cuda_sim::reset(); }
};

// Makes the sampler's renderers scripted ones for one test.
struct ScriptedRenderers {
    RendererLog log;
    ScriptedRenderer::Script script;
    ScriptedRenderer* last = nullptr;
    ScriptedRenderers() { vorn::gpupt::setRendererFactoryForTesting(&ScriptedRenderers::make, this); }
    ~ScriptedRenderers() { vorn::gpupt::setRendererFactoryForTesting(nullptr, nullptr); }
    static vorn::gpupt::GpuRenderer* make(vornScene&, void* context) {
        auto* self = static_cast<ScriptedRenderers*>(context);
        self->last = new ScriptedRenderer(self->log, self->script);
        return self->last;
    }
};

}  // namespace gpupt_test

namespace gpupt_test {

constexpr size_t kGB = size_t(1) << 30;

// A sampler on a core scene with a recording RT API, scripted renderers, two simulated devices
// and the fake clock.
struct SamplerFixture : ::testing::Test {
    FakeClock clock;
    SimDevices devices{{{"Turing", kGB, 7, 5}, {"Ampere", kGB, 8, 6}}};
    ScriptedRenderers renderers;
    vorn_test::Session session;
    RecordingRtApi api;
    vornScene* scene = nullptr;
    vorn_test::MessageCapture messages;
    vorn::gpupt::ImageSampler sampler;

    void SetUp() override {
        scene = session.scene();
        vorn_set_rt_api(scene, &api);
        vorn_set_verbosity(VORN_MSG_NOTE);
        vornOptions& o = scene->options;
        o.width = 8;
        o.height = 4;
        o.float_output = 1;
        o.alpha_output = 1;
        o.floats_per_pixel = 4;
    }
    void TearDown() override {
        sampler.shut_down(*scene);
        vorn_set_rt_api(scene, nullptr);
        vorn_stop_clear(scene);
    }
    const RendererLog& log() const { return renderers.log; }
};

}  // namespace gpupt_test
