#pragma once
// A bake target: what is baked for one scene object. The baker creates one per object and keeps
// ownership; sizing, channels and tiles build on this.

#include "vorn/bake.h"

class vornIllum_api;

namespace vorn::bake {

class TaskQueue;

class BakeTarget : public Target {
public:
    BakeTarget(vornObject* object, TaskQueue* queue, vornIllum_api* module, vornScene* scene);
    ~BakeTarget() override;

    void set_flags(int32_t flags) { flags_ = flags; }
    void set_samples(int32_t samples) {
        if (samples > 0) samples_ = samples;
    }
    void set_margin(float margin) {
        if (margin >= 0.0f) margin_ = margin;
    }
    void set_megapixels(double megapixels) { megapixels_ = megapixels; }
    int32_t flags() const { return flags_; }
    int32_t samples() const { return samples_; }
    float margin() const { return margin_; }
    double megapixels() const { return megapixels_; }

    // The image size and whether the object gives texture coordinates.
    void set_size(int width, int height, bool has_uv_source) {
        width_ = width;
        height_ = height;
        has_uv_source_ = has_uv_source;
    }
    // Tasks the target posts: one per tile of 32 x 32 texels and one prepare task (an estimate:
    // a side that is a multiple of 32 counts one more row or column).
    int work_estimate() const;

    vornObject* object() const { return object_; }
    TaskQueue* queue() const { return queue_; }
    vornIllum_api* illum() const { return illum_; }
    vornScene* scene() const { return scene_; }

private:
    vornObject* object_;
    TaskQueue* queue_;
    vornIllum_api* illum_;
    vornScene* scene_;
    int32_t flags_ = 0;
    int32_t samples_ = 1;
    float margin_ = 1.5f;
    double megapixels_ = 0.01;
    int width_ = 0, height_ = 0;
    bool has_uv_source_ = false;
};

}  // namespace vorn::bake
