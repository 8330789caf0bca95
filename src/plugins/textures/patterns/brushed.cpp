#include "patterns/brushed.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "patterns/bump_difference.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kBrushedParameters[] = {
    {VORN_TYPE_COLOR, "color_1", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_COLOR, "color_2", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_FLOAT, "length", "-limits,0,inf--spin,1,10,0.1--limits,0.5,100-"},
    {VORN_TYPE_FLOAT, "contrast", "-limits,0,inf--varying--spin,0,5,0.1--limits,0,5-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "-hide-"},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_TEXTURE_MAPPING, "uvmap", "-hide-"},
    {VORN_TYPE_INT, "uvmap_projection", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_shift_u", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_shift_v", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_scale_u", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_scale_v", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_angle", "-hide-"},
    {VORN_TYPE_FLOAT, "uvmap_texture_depth", "-hide-"},
    {VORN_TYPE_BOOL, "uvmap_two_sided", "-hide-"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kBrushedParameters, 3, BrushedNode, step)
VORN_STATIC_ASSERT_PARAMETER(kBrushedParameters, 4, BrushedNode, gap)
VORN_STATIC_ASSERT_PARAMETER(kBrushedParameters, 6, BrushedNode, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kBrushedParameters, 15, BrushedNode, uvmap_two_sided)
static_assert(sizeof(BrushedNode) == sizeof(Checker), "the brushed node is a checker in size");

extern constexpr vornParameter_info kBrushed2Parameters[] = {
    VORN_TEX_MAPPING_PARAMETER_ROWS,
    {VORN_TYPE_COLOR, "color_1", "-varying--nobump--showsocket--section,Color-:"},
    {VORN_TYPE_COLOR, "color_2", "-varying--nobump--showsocket--section,Color-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_FLOAT, "length", "-limits,1,inf--spin,1,10,0.1--section,Grooves-"},
    {VORN_TYPE_FLOAT, "contrast", "-limits,0,inf--spin,0,1,0.1--varying--section,Grooves-"},
    {VORN_TYPE_INT, "levels", "-limits,1,10--spin,1,5--section,Grooves-"},
    {VORN_TYPE_FLOAT, "levels_falloff", "-limits,1,inf--spin,1,2,0.1--section,Grooves-"},
    {VORN_TYPE_FLOAT, "grain", "-limits,0,inf--spin,0,1,0.1--varying--section,Variation-"},
    {VORN_TYPE_FLOAT, "grain_size", "-limits,0,inf--spin,0,5,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "distortion", "-limits,0,inf--spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kBrushed2Parameters, 0, Brushed2Node, map)
VORN_STATIC_ASSERT_PARAMETER(kBrushed2Parameters, 14, Brushed2Node, f)
static_assert(sizeof(MappingParameters) == MappingParameters::kGpuBlockHead && sizeof(Brushed2Fields) == 80 &&
                  offsetof(Brushed2Fields, sync) == 56 && offsetof(Brushed2Fields, grain_seed) == 72,
              "the brushed 2 GPU block layout");

namespace {

float powf_(float x, float y) {
    return std::pow(x, y);
}

}  // namespace

float bumpStep(float dx, float dy) {
    const float s = (std::fabs(dx) + std::fabs(dy)) * 0.5f;
    if (!(s >= 0.01f)) return 0.01f;
    return s > 0.1f ? 0.1f : s;
}

// ---- vorn_brushed ----

BrushedNode::BrushedNode() {
    color1 = {0.0f, 0.0f, 0.0f};
    color2 = {1.0f, 1.0f, 1.0f};
    bump_height = 0.5f;
    step = 5.0f;  // length
    gap = 1.0f;   // contrast
}

int BrushedNode::init(vornRay& ray) {
    // UV coordinates are small: texture space is scaled by 20 before the placement.
    projection.baseScale = uvmap_projection == kProjectUv ? 20.0f : 1.0f;
    return Checker::init(ray);
}

float BrushedNode::grooves(float u, float v) const {
    const float n = vorn_noise({u * 10.0f * length(), v, 0.618034f});
    float b;
    if (!(n >= -0.5f)) {
        b = 0.0f;
    } else {
        b = n > 0.5f ? 1.0f : n + 0.5f;
    }
    return std::pow(b, contrast() > 0.0f ? contrast() : 1.0f);
}

int BrushedNode::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area = patternRequest(0);
    if (!projection.evaluate(ray, area, true)) {
        out = color1;
        return 1;
    }
    const float g = grooves(area.u, area.v);
    out = lerp3(g, color1, color2);
    return 1;
}

int BrushedNode::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!projection.evaluate(ray, area, true)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    out = centralBump(area, bump_height * 0.01f, [this](float u, float v) { return grooves(u, v); });
    return 1;
}

// ---- vorn_brushed2 ----

Brushed2Node::Brushed2Node() {
    map.transform_obj_to_uv.make_identity();
    std::memset(&f, 0, sizeof f);
    f.color_1[0] = f.color_1[1] = f.color_1[2] = 0.0f;
    f.color_2[0] = f.color_2[1] = f.color_2[2] = 1.0f;
    f.bump_height = 0.5f;
    f.length = 1.0f;
    f.contrast = 1.0f;
    f.levels = 1;
    f.levels_falloff = 1.2f;
    f.grain = 1.0f;
    f.grain_size = 1.0f;
    f.distortion = 0.0f;
    f.sync = 0;
    f.grain_seed = noiseSeed(1);
}

Brushed2Node::~Brushed2Node() = default;  // the mapping deletes a projector it still holds

int Brushed2Node::init(vornRay& ray) {
    scene = ray.scene;
    map.setupMapping(ray, mapping);
    f.setUp();
    return 1;
}

void Brushed2Node::exit(vornRay*) {
    mapping.exit(scene);
}

float Brushed2Node::grooves(float u, float v) const {
    return f.grooves(u, v, powf_);
}

int Brushed2Node::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area = patternRequest(0);
    if (!mapping.evaluate(ray, area)) {
        out = {f.color_1[0], f.color_1[1], f.color_1[2]};
        return 1;
    }
    f.color(grooves(area.u, area.v), &out.r);
    return 1;
}

int Brushed2Node::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!mapping.evaluate(ray, area)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    out = centralBump(area, f.bump_height * 0.01f, [this](float u, float v) { return grooves(u, v); });
    return 1;
}

bool Brushed2Node::info(vornRay* ray, int query, void* answer) {
    if (query == VORN_QUERY_SIZE_RANGE) {
        if (answer) map.sizeRange(static_cast<float*>(answer));
        return true;
    }
    if (query != VORN_QUERY_SOURCE_UV || !ray || !answer) return false;
    auto* record = static_cast<vornTex_source_query*>(answer);
    return mapping.sourceUv(*ray, record->u, record->v);
}

int Brushed2Node::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    enum { kBlock = 264 };
    unsigned char* b = map.newGpuBlock(kBlock);
    if (!b) return 0;
    std::memcpy(b + MappingParameters::kGpuBlockHead, &f, sizeof f);
    return handOutBlock(out, GpuTexture::brushed2, b, kBlock);
}

const vornInstaller* brushedInstaller() {
    static const TextureInstaller<BrushedNode> installer(kBrushedParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                         0x500);
    return &installer;
}

const vornInstaller* brushed2Installer() {
    static const TextureInstaller<Brushed2Node> installer(kBrushed2Parameters, VORN_TYPE_COLOR, kTextureFlags,
                                                          0x700);
    return &installer;
}

void registerBrushed(vornScene* scene) {
    vorn_register_shader(scene, "vorn_brushed", brushedInstaller());
}

void registerBrushed2(vornScene* scene) {
    vorn_register_shader(scene, "vorn_brushed2", brushed2Installer());
}

}  // namespace vorn::tex
