#include "patterns/checker.h"

#include <cmath>

#include "mapping/installer.h"
#include "mapping/shared.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kCheckerParameters[] = {
    {VORN_TYPE_COLOR, "color1", "-nobump--showsocket-:"},
    {VORN_TYPE_COLOR, "color2", "-nobump--showsocket-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-bump-"},
    {VORN_TYPE_FLOAT, "step", ""},
    {VORN_TYPE_FLOAT, "gap", ""},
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
VORN_STATIC_ASSERT_PARAMETER(kCheckerParameters, 0, Checker, color1)
VORN_STATIC_ASSERT_PARAMETER(kCheckerParameters, 5, Checker, sync)
VORN_STATIC_ASSERT_PARAMETER(kCheckerParameters, 6, Checker, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kCheckerParameters, 7, Checker, uvmap)
VORN_STATIC_ASSERT_PARAMETER(kCheckerParameters, 15, Checker, uvmap_two_sided)

Checker::Checker()
    : color1{0.0f, 0.0f, 0.0f}, color2{1.0f, 1.0f, 1.0f}, bump_height(1.0f), step(0.01f), gap(0.0f), sync(0) {
    setDefaultProjectionParameters(*this);
}

Checker::~Checker() {
    // exit releases the frame cache; a node destroyed without it must not keep it either.
    projection.exit();
}

int Checker::init(vornRay& ray) {
    projection.init(ray.scene, projectionParametersOf(*this));
    return 1;
}

void Checker::exit(vornRay*) {
    projection.exit();
}

float Checker::edge(float t) const {
    const float r = step, g = gap;
    if (t >= r + g) {
        if (t <= (1.0f - r) - g) return 1.0f;
        if (t > 1.0f - g) return 0.0f;
        // Here r > 0: t lies in ((1 - r) - g, 1 - g].
        return 1.0f - (t - ((1.0f - r) - g)) / ((1.0f - g) - ((1.0f - r) - g));
    }
    if (t >= g) return (t - g) / r;  // g <= t < r + g, so r > 0
    return 0.0f;
}

namespace {

int32_t floorIndex(float v) {
    const float f = std::floor(v);
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

vornTex_area cleared(uint32_t flags) {
    vornTex_area area;
    area.flags = flags;
    area.bias = 0.0f;
    area.sampler_scale = 1.0f;
    area.sampler_settings[1] = 1;
    return area;
}

}  // namespace

float Checker::checkerValue(float u, float v) const {
    const int32_t iu = floorIndex(u), iv = floorIndex(v);
    const float x = u - static_cast<float>(iu), y = v - static_cast<float>(iv);
    const int sign = ((iv & 1) ? -1 : 1) * ((iu & 1) ? -1 : 1);
    if (sign < 0) return 0.0f;
    return (static_cast<float>(sign) + 1.0f) * 0.5f * edge(x) * edge(y);
}

int Checker::evaluate(vornColor& out, vornRay& ray) {
    vornTex_area area = cleared(0);
    float q = 0.0f;
    if (projection.evaluate(ray, area, true)) q = checkerValue(area.u, area.v);
    out = lerp3(q, color2, color1);
    return 1;
}

int Checker::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = cleared(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    if (!projection.evaluate(ray, area, true)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    const auto limited = [](float s) {
        if (!(s >= 0.01f)) return 0.01f;
        return s > 0.1f ? 0.1f : s;
    };
    const float su = limited((std::fabs(area.dudx) + std::fabs(area.dudy)) * 0.5f);
    const float sv = limited((std::fabs(area.dvdx) + std::fabs(area.dvdy)) * 0.5f);
    const float u = area.u, v = area.v;
    const float gu = (checkerValue(u + su, v) - checkerValue(u - su, v)) * (0.005f / su) * bump_height;
    const float gv = (checkerValue(u, v + sv) - checkerValue(u, v - sv)) * (0.005f / sv) * bump_height;
    out = {gu * area.T.x + gv * area.B.x, gu * area.T.y + gv * area.B.y, gu * area.T.z + gv * area.B.z};
    return 1;
}

bool Checker::info(vornRay* ray, int query, void* answer) {
    if (query != VORN_QUERY_SOURCE_UV || !ray || !answer) return false;
    return projection.answerSourceUv(*ray, cleared(0), true, answer);
}

const vornInstaller* checkerInstaller() {
    static const TextureInstaller<Checker> installer(kCheckerParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                     0x600);
    return &installer;
}

void registerChecker(vornScene* scene) {
    vorn_register_shader(scene, "vorn_checker", checkerInstaller());
}

}  // namespace vorn::tex
