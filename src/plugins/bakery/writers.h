#pragma once
// Channel writers: turn the baked lobes of a material at a texel into channel values, and once at
// prepare time into constants. The conversions are free functions so they can be looked at alone.

#include <cstdint>

#include "channels.h"
#include "vorn/bake.h"

namespace vorn::bake {

// Which lobes a writer reads: kind 0 all, 1 only label-layer lobes (0x200), 2 only the others;
// bits: kOpacityMode reads transmission as opacity.
struct LayerSelect {
    int32_t kind = 0;
    int32_t bits = 0;
    static constexpr int32_t kOpacityMode = 0x2;
    bool opacity_mode() const { return (bits & kOpacityMode) != 0; }
};
static_assert(sizeof(LayerSelect) == 8, "LayerSelect is 8 bytes");
bool lobeSelected(const vornBSDF_lobe& lobe, LayerSelect select);

struct SimpleBsdf {
    float diffuse[3] = {0, 0, 0};
    float ambient[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float fresnel0[3] = {0, 0, 0};
    float roughness = 0.0f;
    float transmission[3] = {0, 0, 0};
    // From a glossy lobe marked constant (0x400): kept for the material's constants only.
    float constant_f0 = 0.0f, constant_roughness = 0.0f;
    bool has_constant = false;
};
SimpleBsdf sumSimpleBsdf(const vornBSDF_baked& bsdf, LayerSelect select);

struct ExportBrdf {
    float color[3] = {0, 0, 0};
    float roughness = 1.0f;
    float metalness = 0.0f;
    float specular[3] = {0, 0, 0};
    float transmission[3] = {0, 0, 0};
};
ExportBrdf convertExportBrdf(const vornBSDF_baked& bsdf, LayerSelect select, float object_scale);

// Index of refraction of a glossy lobe's F0 ((1 + f) / (1 - f), f = sqrt(min F0); 1.5 outside
// 0 < f < 1).
float indexOfRefraction(const float f0[3]);
float opacityOf(const vornBSDF_baked& bsdf, LayerSelect select);
float alphaOf(const vornBSDF_baked& bsdf);
void averageEmission(const vornBSDF_baked& bsdf, float out[3]);
// The tangent-space normal mapped to 0..1, (0.5, 0.5, 1) outside the triangles unless `margin`.
void tangentNormal(const vornBSDF_baked& bsdf, vornRay& ray, LayerSelect select, bool margin, float out[3]);

class ChannelWriter {
public:
    virtual ~ChannelWriter() = default;
    virtual void bind(ChannelRegistry& registry) = 0;
    virtual void update(vornRay& ray, const vornBSDF_baked& bsdf) = 0;
    virtual void write(vornRay& ray, const vornBSDF_baked& bsdf) = 0;
};

class NormalWriter : public ChannelWriter {
public:
    NormalWriter(TextureId id, LayerSelect select, bool margin) : id_(id), select_(select), margin_(margin) {}
    void bind(ChannelRegistry& r) override { offset_ = bindOffset(r, id_, 3); }
    void update(vornRay& ray, const vornBSDF_baked&) override;
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;

private:
    TextureId id_;
    LayerSelect select_;
    bool margin_;
    int32_t offset_ = -1;
};

class OpacityWriter : public ChannelWriter {
public:
    OpacityWriter(TextureId id, LayerSelect select) : id_(id), select_(select) {}
    void bind(ChannelRegistry& r) override { offset_ = bindOffset(r, id_, 1); }
    void update(vornRay&, const vornBSDF_baked&) override {}
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;

private:
    TextureId id_;
    LayerSelect select_;
    int32_t offset_ = -1;
};

class AlphaWriter : public ChannelWriter {
public:
    explicit AlphaWriter(TextureId id) : id_(id) {}
    void bind(ChannelRegistry& r) override { offset_ = bindOffset(r, id_, 1); }
    void update(vornRay&, const vornBSDF_baked&) override {}
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;

private:
    TextureId id_;
    int32_t offset_ = -1;
};

class LightWriter : public ChannelWriter {
public:
    explicit LightWriter(TextureId id) : id_(id) {}
    void bind(ChannelRegistry& r) override { offset_ = bindOffset(r, id_, 3); }
    void update(vornRay& ray, const vornBSDF_baked& bsdf) override;
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;
    float color[3] = {0, 0, 0};  // the constant colour (average emission)
    LightNode* node = nullptr;   // served node (not owned): takes the constant colour

private:
    TextureId id_;
    int32_t offset_ = -1;
};

class DielectricWriter : public ChannelWriter {
public:
    DielectricWriter(TextureId color_id, TextureId roughness_id)
        : color_id_(color_id), roughness_id_(roughness_id) {}
    void bind(ChannelRegistry& r) override {
        color_offset_ = bindOffset(r, color_id_, 3);
        roughness_offset_ = bindOffset(r, roughness_id_, 1);
    }
    void update(vornRay& ray, const vornBSDF_baked& bsdf) override;
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;
    float ior = 1.5f, roughness = 0.0f, scalar = 1.0f;
    float interior[3] = {1, 1, 1}, interior2[3] = {1, 1, 1};
    DielectricNode* node = nullptr;  // served node (not owned)

private:
    TextureId color_id_, roughness_id_;
    int32_t color_offset_ = -1, roughness_offset_ = -1;
};

// Channels: colour (3), roughness (1), metalness (1), glossy reflection (3), transmission (3).
class ExportBrdfWriter : public ChannelWriter {
public:
    ExportBrdfWriter(const TextureId ids[5], LayerSelect select);
    void bind(ChannelRegistry& r) override;
    void update(vornRay& ray, const vornBSDF_baked& bsdf) override;
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;
    ExportBrdf constants;
    float object_scale = 1.0f;
    ExportBrdfNode* node = nullptr;  // served node (not owned)

private:
    void put(vornRay& ray, const ExportBrdf& e);
    TextureId ids_[5];
    int32_t offsets_[5] = {-1, -1, -1, -1, -1};
    LayerSelect select_;
};

// Channels: diffuse (3), ambient (3), glossy (3), roughness (1), fresnel0 (3), transmission (3).
class SimpleBsdfWriter : public ChannelWriter {
public:
    SimpleBsdfWriter(const TextureId ids[6], LayerSelect select);
    void bind(ChannelRegistry& r) override;
    void update(vornRay& ray, const vornBSDF_baked& bsdf) override;
    void write(vornRay& ray, const vornBSDF_baked& bsdf) override;
    SimpleBsdf constants;
    SimpleBSDFNode* node = nullptr;  // served node (not owned)

private:
    void put(vornRay& ray, const SimpleBsdf& s);
    TextureId ids_[6];
    int32_t offsets_[6] = {-1, -1, -1, -1, -1, -1};
    LayerSelect select_;
};

}  // namespace vorn::bake
