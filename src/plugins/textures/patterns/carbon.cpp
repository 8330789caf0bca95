#include "patterns/carbon.h"

#include <cmath>

#include "mapping/installer.h"
#include "mapping/shared.h"
#include "patterns/bump_difference.h"
#include "patterns/host_device.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kCarbonParameters[] = {
    {VORN_TYPE_COLOR, "color_1", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_COLOR, "color_2", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-:"},
    {VORN_TYPE_FLOAT, "gap", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "edge_width", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "contrast", "-spin,0,5,0.1--limits,0,5-"},
    {VORN_TYPE_FLOAT, "fibers", "-spin,0,1,0.1--limits,0,5-"},
    {VORN_TYPE_FLOAT, "noise", "-spin,0,1,0.1--limits,0,5-"},
    {VORN_TYPE_FLOAT, "weave_noise", "-spin,0,1,0.1--limits,0,1-"},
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
VORN_STATIC_ASSERT_PARAMETER(kCarbonParameters, 0, CarbonNode, color_1)
VORN_STATIC_ASSERT_PARAMETER(kCarbonParameters, 9, CarbonNode, sync)
VORN_STATIC_ASSERT_PARAMETER(kCarbonParameters, 10, CarbonNode, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kCarbonParameters, 19, CarbonNode, uvmap_two_sided)

extern constexpr vornParameter_info kCarbon2Parameters[] = {
    VORN_TEX_MAPPING_PARAMETER_ROWS,
    {VORN_TYPE_COLOR, "gap_color", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_COLOR, "warp_color", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_COLOR, "weft_color", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-:"},
    {VORN_TYPE_FLOAT, "warp_width", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "weft_width", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "flatness", "-spin,0,5,0.1--limits,0,5-"},
    {VORN_TYPE_FLOAT, "fibers", "-spin,0,1,0.1--limits,0,10-"},
    {VORN_TYPE_FLOAT, "grain", "-spin,0,1,0.1--limits,0,10-"},
    {VORN_TYPE_FLOAT, "weave_noise", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kCarbon2Parameters, 0, Carbon2Node, map)
VORN_STATIC_ASSERT_PARAMETER(kCarbon2Parameters, 14, Carbon2Node, gap_color)
VORN_STATIC_ASSERT_PARAMETER(kCarbon2Parameters, 24, Carbon2Node, sync)

namespace {

constexpr float kPi = 3.14159265f;

float smooth01(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// (u, v) moved by the vector noise of (u, v, 3.1415).
void moveByWeaveNoise(float amount, float& u, float& v) {
    if (!(amount > 0.0f)) return;
    const vornVectorf n = vorn_noise3({u, v, 3.1415f});
    u = u + amount * n.x;
    v = v + amount * n.y;
}

}  // namespace

// ---- vorn_carbon ----

CarbonNode::CarbonNode()
    : color_1{0.0f, 0.0f, 0.0f},
      color_2{1.0f, 1.0f, 1.0f},
      bump_height(0.5f),
      gap(0.1f),
      edge_width(0.1f),
      contrast(1.0f),
      fibers(0.5f),
      noise(0.0f),
      weave_noise(0.0f),
      sync(0) {
    setDefaultProjectionParameters(*this);
}

CarbonNode::~CarbonNode() {
    projection.exit();
}

int CarbonNode::init(vornRay& ray) {
    projection.baseScale = uvmap_projection == kProjectUv ? 20.0f : 1.0f;
    projection.init(ray.scene, projectionParametersOf(*this));
    gapQuarter = gap * 0.25f;
    edgeQuarter = edge_width * 0.25f;
    exponent = 0.25f / contrast;
    return 1;
}

void CarbonNode::exit(vornRay*) {
    projection.exit();
}

float CarbonNode::towProfile(float x) const {
    const float e = edgeQuarter, q = gapQuarter;
    const float d = x < e + q ? x : 1.0f - x;
    return e * smooth01(hd::clampTo((d - q) / e, 0.0f, 1.0f));
}

float CarbonNode::weave(float u, float v) const {
    moveByWeaveNoise(weave_noise, u, v);
    const int32_t iu = hd::cellFloor(u), iv = hd::cellFloor(v);
    const float fu = u - static_cast<float>(iu), fv = v - static_cast<float>(iv);
    int s = (2 * (iv & 1) - 1) * (2 * (iu & 1) - 1);
    float p;
    if (s > 0) {
        p = towProfile(fu);
        if (p == 0.0f) p = towProfile(fv), s = -1;
    } else {
        p = towProfile(fv);
        if (p == 0.0f) p = towProfile(fu), s = 1;
    }
    float n = 0.0f;
    if (p > 0.0f && fibers > 0.0f)
        n = s > 0 ? vorn_noise({u * 100.0f, v, kPi}) : vorn_noise({v * 100.0f, u, kPi});
    p = p * (n * 0.5f * fibers + 1.0f);
    if (noise > 0.0f) {
        const float t = vorn_turbulence({u * 30.0f, v * 30.0f, 0.5f}, 2.0f) * (noise * 0.1f);
        if (t > -0.5f) p = p * (t + 1.0f);
    }
    return std::pow(p, exponent);
}

int CarbonNode::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area = patternRequest(0);
    if (!projection.evaluate(ray, area, true)) {
        out = color_1;
        return 1;
    }
    const float g = weave(area.u, area.v);
    out = lerp3(g, color_1, color_2);
    return 1;
}

int CarbonNode::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!projection.evaluate(ray, area, true)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    out = centralBump(area, bump_height * 0.1f, [this](float u, float v) { return weave(u, v); });
    return 1;
}

bool CarbonNode::info(vornRay* ray, int query, void* answer) {
    if (query != VORN_QUERY_SOURCE_UV || !ray || !answer) return false;
    return projection.answerSourceUv(*ray, patternRequest(0), true, answer);
}

// ---- vorn_carbon2 ----

Carbon2Node::Carbon2Node()
    : gap_color{0.0f, 0.0f, 0.0f},
      warp_color{0.2f, 0.2f, 0.2f},
      weft_color{0.2f, 0.2f, 0.2f},
      bump_height(0.5f),
      warp_width(0.8f),
      weft_width(0.8f),
      flatness(1.0f),
      fibers(1.0f),
      grain(0.0f),
      weave_noise(0.0f),
      sync(0) {
    map.transform_obj_to_uv.make_identity();
}

Carbon2Node::~Carbon2Node() = default;  // the mapping deletes a projector it still holds

int Carbon2Node::init(vornRay& ray) {
    scene = ray.scene;
    // Cells are centred on the mapping's unit squares and half their size.
    MappingParameters m = map;
    m.uv_shift_u += 0.5f, m.uv_shift_v += 0.5f;
    m.uv_unit_u *= 2.0f, m.uv_unit_v *= 2.0f;
    m.setupMapping(ray, mapping);
    flatnessExponent = flatness > 0.0f ? 0.25f / (flatness + 1.0f) : 1.0f;
    grainHalf = grain * 0.5f;
    fibreHalf = fibers * 0.5f;
    warpFactor = warp_width > 0.0f && warp_width < 1.0f ? 2.0f / warp_width : 2.0f;
    weftFactor = weft_width > 0.0f && weft_width < 1.0f ? 2.0f / weft_width : 2.0f;
    return 1;
}

void Carbon2Node::exit(vornRay*) {
    mapping.exit(scene);
}

bool Carbon2Node::tow(int k, float u, float v, WeaveSample& sample) const {
    const float r = std::fabs(k == 0 ? warpFactor * sample.x : weftFactor * sample.y);
    if (r > 1.0f) return false;
    const float t = 1.0f - r;
    float d = smooth01(t);
    if (fibreHalf > 0.0f) {
        const float n = k == 0 ? vorn_noise({u * 100.0f, v, kPi}) : vorn_noise({v * 100.0f, u, kPi});
        d = (n * fibreHalf + 1.0f) * d;
    }
    if (grainHalf > 0.0f) d = d * (vorn_noise({u * 30.0f, v * 30.0f, 0.5f}) * grainHalf + 1.0f);
    const float h = std::pow(d > 0.0f ? d : 0.0f, flatnessExponent);
    float f;
    if (h < 0.5f) {
        f = 0.6f;
    } else {
        f = h > 1.0f ? 1.0f : (h - 0.5f) * 0.79999995f + 0.6f;
    }
    const vornColor& c = k == 0 ? warp_color : weft_color;
    sample.color = {c.r * f, c.g * f, c.b * f};
    sample.height = h;
    return true;
}

WeaveSample Carbon2Node::cell(float u, float v) const {
    moveByWeaveNoise(weave_noise, u, v);
    const int32_t iu = hd::cellFloor(u), iv = hd::cellFloor(v);
    WeaveSample s;
    s.x = u - static_cast<float>(iu) - 0.5f;
    s.y = v - static_cast<float>(iv) - 0.5f;
    const int k = (iu ^ iv) & 1;
    if (tow(k, u, v, s) || tow(1 - k, u, v, s)) return s;
    s.color = gap_color;
    s.height = 0.0f;
    return s;
}

int Carbon2Node::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area = patternRequest(0);
    out = mapping.evaluate(ray, area) ? cell(area.u, area.v).color : gap_color;
    return 1;
}

int Carbon2Node::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = patternRequest(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!mapping.evaluate(ray, area)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    out = centralBump(area, bump_height * 0.01f, [this](float u, float v) { return cell(u, v).height; });
    return 1;
}

bool Carbon2Node::info(vornRay*, int query, void* answer) {
    if (query != VORN_QUERY_SIZE_RANGE) return false;
    if (answer) map.sizeRange(static_cast<float*>(answer));
    return true;
}

const vornInstaller* carbonInstaller() {
    static const TextureInstaller<CarbonNode> installer(kCarbonParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                        0x500);
    return &installer;
}

const vornInstaller* carbon2Installer() {
    static const TextureInstaller<Carbon2Node> installer(kCarbon2Parameters, VORN_TYPE_COLOR, kTextureFlags,
                                                         0x700);
    return &installer;
}

void registerCarbon(vornScene* scene) {
    vorn_register_shader(scene, "vorn_carbon", carbonInstaller());
}

void registerCarbon2(vornScene* scene) {
    vorn_register_shader(scene, "vorn_carbon2", carbon2Installer());
}

}  // namespace vorn::tex
