#pragma once
// A bake target: what is baked for one scene object. It holds the output channels, the float
// image of all channels of every texel, the evaluators that fill a texel record, the object's
// bake node tree and the texel sampler; it supplies the prepare task and the tile tasks of a run.
// The baker creates one per object and keeps ownership.

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "channels.h"
#include "texel_sampler.h"
#include "vorn/bake.h"
#include "vorn/image_save.h"

class vornIllum_api;

namespace vorn::bake {

class TaskQueue;
class UvSource;

struct TextureIdHash {
    size_t operator()(const TextureId& id) const { return std::hash<int32_t>()(id.value); }
};

// What channel_info answers about a channel.
struct ChannelInfo {
    float* buffer = nullptr;
    int64_t width = 0, height = 0;
    int64_t components = 0;
    int64_t floats_per_texel = 0;
    int64_t offset = 0;
};

class BakeTarget : public Target, public ChannelRegistry {
public:
    // The largest image a target allocates, in millions of texels.
    static constexpr double kMaxMegapixels = 256.0;
    static constexpr int kTile = 32;

    BakeTarget(vornObject* object, TaskQueue* queue, vornIllum_api* module, vornScene* scene);
    ~BakeTarget() override;
    BakeTarget(const BakeTarget&) = delete;
    BakeTarget& operator=(const BakeTarget&) = delete;

    virtual void set_megapixels(double megapixels) { megapixels_ = megapixels; }
    // Taken only while the target has no UV source; the target does not own it.
    virtual void set_uv_source(UvSource* source);
    virtual UvSource* uv_source() const { return uv_source_; }
    virtual vornObject* object() const { return object_; }
    // Width and height in UV, then the UV origin that the image covers.
    virtual const float* uv_window() const { return uv_window_; }
    // Writes one channel as "<base>_<name>.<extension>" ("<base>_<id>.<extension>" without a
    // name); the file name (vorn_string_dup, the caller frees it) or null when nothing was
    // written.
    virtual char* save_channel(TextureId id, const char* base, const char* extension,
                               const vornSave_options* options);
    virtual void save_all(const char* base, const char* extension, const vornSave_options* options);
    virtual bool channel_info(TextureId id, ChannelInfo& info) const;
    virtual TextureId find_channel(const char* name) const;
    virtual Node* root_node() const { return root_.get(); }
    // 0 error, 1 a node tree but nothing to bake, 2 ready.
    virtual int prepare();
    virtual bool allocate();
    virtual bool is_idle() const { return pending_.load() == 0; }

    // ChannelRegistry
    TextureId create_channel(int components, const char* name) override;
    int32_t channel_offset(TextureId id) override;
    int32_t floats_per_texel() const override { return floats_per_texel_; }

    void set_flags(int32_t flags) { flags_ = flags; }
    void set_samples(int32_t samples) {
        if (samples > 0) samples_ = samples;
    }
    void set_margin(float margin) {
        if (margin >= 0.0f) margin_ = margin;
    }
    int32_t flags() const { return flags_; }
    int32_t samples() const { return samples_; }
    float margin() const { return margin_; }
    double megapixels() const { return megapixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const float* buffer() const { return buffer_; }
    const std::vector<float>& defaults() const { return defaults_; }
    // Channel ids in the order of their creation (their order in the texel record).
    const std::vector<TextureId>& channel_ids() const { return order_; }
    const char* channel_name(TextureId id) const;
    const std::vector<std::unique_ptr<Evaluator>>& evaluators() const { return evaluators_; }
    const TexelSampler* texel_sampler() const { return sampler_.get(); }
    // Appends a producer (the target owns it); it runs after those before it for every sample.
    void add_evaluator(Evaluator* e) { evaluators_.emplace_back(e); }

    // For tests of the run: the image size and whether a UV source counts.
    void set_size(int width, int height, bool has_uv_source) {
        width_ = width;
        height_ = height;
        has_uv_source_ = has_uv_source;
    }
    // Tasks the target posts: one per tile and one prepare task (an estimate: a side that is a
    // multiple of 32 counts one more row or column). 0 with nothing to bake or no UV source.
    int work_estimate() const;

    TaskQueue* queue() const { return queue_; }
    vornIllum_api* illum() const { return illum_; }
    vornScene* scene() const { return scene_; }

    // Run by the tasks.
    void run_prepare(vornRay& ray);
    void run_tile(vornRay& ray, TexelSampler* sampler, int x0, int x1, int y0, int y1);

private:
    struct Channel {
        char* name = nullptr;  // own copy (vorn_string_dup) or null
        int32_t offset = 0;
        int32_t components = 0;
    };
    void create_output_channels();

    TaskQueue* queue_;
    vornIllum_api* illum_;
    vornScene* scene_;
    vornObject* object_;
    std::unique_ptr<Node> root_;
    UvSource* uv_source_ = nullptr;
    std::unique_ptr<TexelSampler> sampler_;
    bool owns_uv_source_ = false;
    double megapixels_ = 0.0;
    int32_t samples_ = 1;
    float margin_ = 1.5f;
    int32_t flags_ = 0;
    std::unordered_map<TextureId, Channel, TextureIdHash> channels_;
    std::vector<TextureId> order_;
    std::vector<std::unique_ptr<Evaluator>> evaluators_;
    int width_ = 0, height_ = 0;
    int32_t floats_per_texel_ = 0;
    float* buffer_ = nullptr;
    std::vector<float> defaults_;
    float uv_window_[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::atomic<int32_t> pending_{0};
    bool has_uv_source_ = false;
};

}  // namespace vorn::bake
