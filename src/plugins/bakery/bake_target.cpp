// The bake target: channels, sizing, the prepare and tile tasks, and saving the channels.

#include "bake_target.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "baker.h"
#include "evaluators.h"
#include "material_translator.h"
#include "uv_mesh.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::bake {

namespace {

class PrepareTask : public Task {
public:
    explicit PrepareTask(BakeTarget* target) : target_(target) {}
    void run(vornRay& ray) override { target_->run_prepare(ray); }

private:
    BakeTarget* target_;
};

class TileTask : public Task {
public:
    TileTask(BakeTarget* target, TexelSampler* sampler, int x0, int x1, int y0, int y1)
        : target_(target), sampler_(sampler), x0_(x0), x1_(x1), y0_(y0), y1_(y1) {}
    void run(vornRay& ray) override { target_->run_tile(ray, sampler_, x0_, x1_, y0_, y1_); }

private:
    BakeTarget* target_;
    TexelSampler* sampler_;
    int x0_, x1_, y0_, y1_;
};

// A channel name as part of a file name: no folder separators and no "..", so a save stays in
// the base's folder.
std::string file_safe(const char* name) {
    std::string s = name;
    for (char& c : s)
        if (c == '/' || c == '\\') c = '_';
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '.' && s[i + 1] == '.') s[i] = s[i + 1] = '_';
    return s;
}

}  // namespace

BakeTarget::BakeTarget(vornObject* object, TaskQueue* queue, vornIllum_api* module, vornScene* scene)
    : queue_(queue), illum_(module), scene_(scene), object_(object) {
    channels_.max_load_factor(1.0f);
    channels_.rehash(8);
}

BakeTarget::~BakeTarget() {
    if (owns_uv_source_) delete uv_source_;
    vorn_free_aligned(buffer_);
    evaluators_.clear();
    for (auto& [id, c] : channels_) vorn_free(c.name);
    channels_.clear();
    sampler_.reset();
    root_.reset();
}

void BakeTarget::set_uv_source(UvSource* source) {
    if (!uv_source_) uv_source_ = source;
}

TextureId BakeTarget::create_channel(int components, const char* name) {
    const TextureId id = TextureId::create();
    Channel c;
    c.name = vorn_string_dup(name);
    c.offset = floats_per_texel_;
    c.components = components;
    floats_per_texel_ += components;
    if (channels_.emplace(id, c).second)
        order_.push_back(id);
    else
        vorn_free(c.name);
    return id;
}

int32_t BakeTarget::channel_offset(TextureId id) {
    auto it = channels_.find(id);
    if (it == channels_.end() || it->second.offset < 0) return -1;
    return it->second.offset;
}

const char* BakeTarget::channel_name(TextureId id) const {
    auto it = channels_.find(id);
    return it == channels_.end() ? nullptr : it->second.name;
}

bool BakeTarget::channel_info(TextureId id, ChannelInfo& info) const {
    auto it = channels_.find(id);
    if (it == channels_.end()) return false;
    info.buffer = buffer_;
    info.width = width_;
    info.height = height_;
    info.components = it->second.components;
    info.floats_per_texel = floats_per_texel_;
    info.offset = it->second.offset;
    return true;
}

TextureId BakeTarget::find_channel(const char* name) const {
    if (name)
        for (const TextureId& id : order_) {
            const char* n = channels_.at(id).name;
            if (n && std::strcmp(n, name) == 0) return id;
        }
    return TextureId{};
}

int BakeTarget::work_estimate() const {
    if (floats_per_texel_ <= 0 || (!uv_source_ && !has_uv_source_) || width_ <= 0 || height_ <= 0) return 0;
    return (height_ / kTile + 1) * (width_ / kTile + 1) + 1;
}

void BakeTarget::create_output_channels() {
    if (flags_ & 0x10) add_evaluator(new IrradianceEvaluator(create_channel(3, "irradiance_direct"), false));
    if (flags_ & 0x20) add_evaluator(new IrradianceEvaluator(create_channel(3, "irradiance_indirect"), true));
    if (flags_ & 0x40) add_evaluator(new OcclusionEvaluator(create_channel(1, "ambient_occlusion")));
    if (flags_ & 0x80) {
        static const char* names[4] = {"obj_bary", "obj_dpdu", "obj_dpdv", "obj_triid"};
        for (int mode = 0; mode < 4; ++mode)
            add_evaluator(new SurfaceInfoEvaluator(create_channel(3, names[mode]), mode));
    }
    if (flags_ & 0x200) add_evaluator(new ThicknessEvaluator(create_channel(1, "obj_thickness")));
    if (flags_ & 0x1000) add_evaluator(new SurfaceInfoEvaluator(create_channel(1, "mask"), 4));
}

int BakeTarget::prepare() {
    if (!object_) {
        vorn_critical("[bake] No object for baking\n");
        return 0;
    }
    vornMaterial* material = object_->material;
    if (!material) {
        vorn_critical("[bake] Object has no material to bake\n");
        return 0;
    }
    create_output_channels();
    {
        MaterialTranslator translator(scene_, object_, flags_, *this);
        translator.translate(material);
        root_.reset(translator.take_root());
        for (auto& e : translator.evaluators()) evaluators_.push_back(std::move(e));
    }
    defaults_.assign(static_cast<size_t>(floats_per_texel_), 0.0f);
    if (vornRay* ray = vorn_get_primary_ray(scene_, 0, 0)) {
        vornBake_thread_data* td = vorn_bake_thread_data(*ray);
        if (td) {
            td->record = defaults_.data();
            td->length = floats_per_texel_;
        }
        for (auto& e : evaluators_) {
            setupDefaultRay(*ray, object_);
            e->bind(*this);
            e->set_illum(illum_);
            e->prepare(*ray);
        }
        if (td) {
            td->record = nullptr;
            td->length = 0;
        }
        vorn_release_primary_ray(scene_, ray);
    }
    if (!root_) return 0;
    return floats_per_texel_ > 0 ? 2 : 1;
}

bool BakeTarget::allocate() {
    if (floats_per_texel_ == 0) return true;
    if (!uv_source_) {
        auto* mesh = new UvMesh(object_);
        uv_source_ = mesh;
        owns_uv_source_ = true;
    }
    if (uv_source_->uv_count() == 0 || !uv_source_->uv_data()) return false;
    float lo[2], hi[2];
    uv_source_->uv_bounds(lo, hi);
    const double du = double(hi[0]) - lo[0], dv = double(hi[1]) - lo[1];
    int64_t width = 0, height = 0;
    // A budget beyond the largest image (or not a number) allocates nothing.
    const bool budget_ok = megapixels_ > 0.0 && megapixels_ <= kMaxMegapixels;
    if (du > 0.0 && dv > 0.0 && budget_ok) {
        const double H = 1000.0 * std::sqrt(dv * megapixels_ / du), W = du * H / dv;
        const double wc = std::ceil(W), hc = std::ceil(H);
        // One side may still be huge for a very long, thin UV box: the product decides.
        if (wc >= 1.0 && hc >= 1.0 && wc * hc <= kMaxMegapixels * 1e6 + wc + hc && wc < 2147483647.0 &&
            hc < 2147483647.0) {
            width = static_cast<int64_t>(wc);
            height = static_cast<int64_t>(hc);
            const char* name = object_->name ? object_->name : "";
            vorn_info("%s [%d]: UV bounding box: [%f, %f] x [%f, %f]\n", name, object_->id, double(lo[0]),
                      double(hi[0]), double(lo[1]), double(hi[1]));
            vorn_info("%s [%d]: Baking to %d x %d\n", name, object_->id, int(width), int(height));
            width_ = static_cast<int>(width);
            height_ = static_cast<int>(height);
            const float t = static_cast<float>(margin_ / std::min(W, H));
            uv_window_[0] = static_cast<float>(du + 2.0 * t);
            uv_window_[1] = static_cast<float>(dv + 2.0 * t);
            uv_window_[2] = lo[0] - t;
            uv_window_[3] = lo[1] - t;
        }
    }
    const uint64_t size = static_cast<uint64_t>(height) * static_cast<uint64_t>(floats_per_texel_) *
                          static_cast<uint64_t>(width) * sizeof(float);
    float* memory = size ? static_cast<float*>(vorn_malloc2_aligned(size, 2, 64)) : nullptr;
    if (!memory) {
        vorn_critical("Failed allocating output buffer\n");
        return false;
    }
    vorn_free_aligned(buffer_);
    buffer_ = memory;
    std::memset(buffer_, 0, size);
    UvWindow window;
    window.w = uv_window_[0];
    window.h = uv_window_[1];
    window.ou = uv_window_[2];
    window.ov = uv_window_[3];
    sampler_ = std::make_unique<TexelSampler>(uv_source_, object_, width_, height_, window, margin_);
    if (queue_) queue_->post(new PrepareTask(this));
    return true;
}

void BakeTarget::run_prepare(vornRay&) {
    TexelSampler* sampler = sampler_.get();
    if (!sampler) return;
    sampler->build(scene_);
    // Every tile is counted before the first is posted: a fast worker that finishes a tile must
    // not see the count reach 0 (and delete the sampler) while later tiles are still to come.
    const int columns = (width_ + kTile - 1) / kTile, rows = (height_ + kTile - 1) / kTile;
    pending_.fetch_add(columns * rows);
    for (int y = 0; y < height_; y += kTile)
        for (int x = 0; x < width_; x += kTile)
            queue_->post(
                new TileTask(this, sampler, x, std::min(x + kTile, width_), y, std::min(y + kTile, height_)));
}

void BakeTarget::run_tile(vornRay& ray, TexelSampler* sampler, int x0, int x1, int y0, int y1) {
    const int n = floats_per_texel_;
    float local[256];
    std::vector<float> heap;
    float* scratch = local;
    if (n > 256) {
        heap.resize(static_cast<size_t>(n));
        scratch = heap.data();
    }
    vornBake_thread_data* td = vorn_bake_thread_data(ray);
    if (td) {
        td->record = scratch;
        td->length = n;
    }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float* r = buffer_ + (static_cast<int64_t>(y) * width_ + x) * n;
            for (int j = 1; j <= samples_; ++j) {
                ray.release_scratch();
                if (sampler->setup_ray(ray, x, y, j)) {
                    std::fill(scratch, scratch + n, 0.0f);
                    for (auto& e : evaluators_) {
                        if (td) ray.sample_index = ++td->sample_counter;
                        e->evaluate(ray);
                    }
                } else {
                    std::copy(defaults_.begin(), defaults_.end(), scratch);
                }
                const float w = 1.0f / static_cast<float>(j);
                for (int k = 0; k < n; ++k) r[k] += (scratch[k] - r[k]) * w;
            }
        }
    ray.release_scratch();
    if (pending_.fetch_sub(1) == 1) sampler_.reset();
    if (td) {
        td->record = nullptr;
        td->length = 0;
    }
}

char* BakeTarget::save_channel(TextureId id, const char* base, const char* extension,
                               const vornSave_options* options) {
    auto it = channels_.find(id);
    if (!buffer_ || it == channels_.end()) return nullptr;
    const Channel& c = it->second;
    char name[4096];
    const char* b = base ? base : "";
    const char* ext = extension ? extension : "";
    const int length = c.name
                           ? std::snprintf(name, sizeof name, "%s_%s.%s", b, file_safe(c.name).c_str(), ext)
                           : std::snprintf(name, sizeof name, "%s_%d.%s", b, id.value, ext);
    if (length < 0 || length >= static_cast<int>(sizeof name)) {
        vorn_critical("Filename too long\n");
        return nullptr;
    }
    vorn_info("Saving '%s' [%d x %d]\n", name, width_, height_);
    // The surface derivatives are directions: their negative components are data, which half
    // files keep.
    vornSave_options o = options ? *options : *vorn_default_save_options();
    if (c.name && (std::strcmp(c.name, "obj_dpdu") == 0 || std::strcmp(c.name, "obj_dpdv") == 0))
        o.signed_values = 1;
    if (!vorn_save_image(scene_, name, ext, buffer_, width_, height_, c.offset, c.components,
                         floats_per_texel_, &o))
        return nullptr;
    return vorn_string_dup(name);
}

void BakeTarget::save_all(const char* base, const char* extension, const vornSave_options* options) {
    if (!buffer_) return;
    for (const TextureId& id : order_) vorn_free(save_channel(id, base, extension, options));
}

}  // namespace vorn::bake
