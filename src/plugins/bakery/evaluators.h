/*
 * Each evaluator here fills one output channel of a texel's ray. The shared base holds the
 * channel's id, its component count and the offset it gets when bound to a ChannelRegistry; a
 * subclass computes its value in evaluate and passes it to write, which stores it at that offset.
 * Evaluators that need light are also handed an illumination module through set_illum, so both
 * bind and set_illum belong before the first evaluate.
 */
#pragma once
// Producers of light and geometry channels for a texel ray.

#include <cstdint>

#include "channels.h"
#include "vorn/vector.h"

class vornIllum_api;

namespace vorn::bake {

// The concentric square-to-disk mapping.
void concentricDisk(float a, float b, float& x, float& y);
// The colour of a triangle number (three xorshift64* steps).
void triangleColor(uint64_t triangle, float out[3]);

// Base of the evaluators with one channel.
class ChannelEvaluator : public Evaluator {
public:
    ChannelEvaluator(TextureId id, int components) : id_(id), components_(components) {}
    // Until this has run, offset_ is -1; write uses offset_ as it stands and does not check it.
    void bind(ChannelRegistry& registry) override { offset_ = bindOffset(registry, id_, components_); }
    int32_t offset() const { return offset_; }

protected:
    void write(vornRay& ray, const float* v) { writeTexel(ray, offset_, v, components_); }
    TextureId id_;
    int components_;
    int32_t offset_ = -1;
};

class IrradianceEvaluator : public ChannelEvaluator {
public:
    IrradianceEvaluator(TextureId id, bool indirect) : ChannelEvaluator(id, 3), indirect_(indirect) {}
    void set_illum(vornIllum_api* module) override { module_ = module; }
    void evaluate(vornRay& ray) override;

private:
    bool indirect_;
    // Held as a plain pointer that is not freed here, so the module has to outlive its use in
    // evaluate.
    vornIllum_api* module_ = nullptr;
};

class OcclusionEvaluator : public ChannelEvaluator {
public:
    explicit OcclusionEvaluator(TextureId id, int rays = 8) : ChannelEvaluator(id, 1), rays_(rays) {}
    void prepare(vornRay& ray) override;
    void evaluate(vornRay& ray) override;

private:
    int rays_;
};

class ThicknessEvaluator : public ChannelEvaluator {
public:
    explicit ThicknessEvaluator(TextureId id, int rays = 64) : ChannelEvaluator(id, 1), rays_(rays) {}
    void evaluate(vornRay& ray) override;

private:
    int rays_;
};

// Mode 0 "obj_bary", 1 "obj_dpdu", 2 "obj_dpdv", 3 "obj_triid", 4 "mask".
class SurfaceInfoEvaluator : public ChannelEvaluator {
public:
    // The component count is fixed from the mode at construction: mode 4 gets one float, every
    // other mode gets three.
    SurfaceInfoEvaluator(TextureId id, int mode) : ChannelEvaluator(id, mode == 4 ? 1 : 3), mode_(mode) {}
    void evaluate(vornRay& ray) override;

private:
    int mode_;
};

class LitDiffuseEvaluator : public ChannelEvaluator {
public:
    LitDiffuseEvaluator(TextureId id, vornShader* material, bool two_sided)
        : ChannelEvaluator(id, 3), material_(material), two_sided_(two_sided) {}
    void set_illum(vornIllum_api* module) override { module_ = module; }
    void evaluate(vornRay& ray) override;

private:
    // The shader stays owned by the scene's material; MaterialTranslator passes the surface shader
    // in for flat translation.
    vornShader* material_;
    bool two_sided_;
    vornIllum_api* module_ = nullptr;
};

}  // namespace vorn::bake
