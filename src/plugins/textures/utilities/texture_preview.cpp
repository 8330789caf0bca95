#include "utilities/texture_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mapping/installer.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kTexturePreviewParameters[] = {
    {VORN_TYPE_SHADER_REF, "map", ""},
    {VORN_TYPE_SHADER_REF, "root", ""},
    {VORN_TYPE_INT, "mode", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kTexturePreviewParameters, 0, TexturePreview, map)
VORN_STATIC_ASSERT_PARAMETER(kTexturePreviewParameters, 2, TexturePreview, mode)

// ---- the sampler ----

PreviewSampler::PreviewSampler(const vornColor& c, const vornVector& shadingNormal) {
    color = c;
    maximum = std::max(c.r, std::max(c.g, c.b));
    flags = VORN_BSDF_VALUE;
    normal = shadingNormal;
}

int PreviewSampler::sample(vornColor& weight, vornRay&, vornRay&) {
    weight = color;
    return 1;
}

int PreviewSampler::evaluate(vornColor& value, vornDirection_record&) {
    value = vornColor{0.0f, 0.0f, 0.0f};
    return 0;
}

int PreviewSampler::describe(vornBSDF_description_list& list) {
    vornBSDF_description d;
    d.kind = 4;
    d.weight = 1.0f;
    d.normal[0] = static_cast<float>(normal.x);
    d.normal[1] = static_cast<float>(normal.y);
    d.normal[2] = static_cast<float>(normal.z);
    d.flags = 0;
    d.color[0] = color.r, d.color[1] = color.g, d.color[2] = color.b;
    list.append(d);
    return 1;
}

// ---- the arena ----

void* bsdfAlloc(vornRay& ray, size_t size) {
    return vorn_bsdf_arena(ray)->alloc(size);
}

// ---- the node ----

TexturePreview::TexturePreview() : map(nullptr), root(nullptr), mode(0) {}

int TexturePreview::init(vornRay& ray) {
    if (mode < 0 || mode > 3) mode = 0;
    if (map) vorn_call_init_shader(&ray, map);
    return 1;
}

void TexturePreview::exit(vornRay* ray) {
    if (map) vorn_call_exit_shader(ray ? ray->scene : nullptr, map);
}

int TexturePreview::evaluate(vornColor& out, vornRay& ray) {
    float c[3] = {0.0f, 0.0f, 0.0f};
    if (map) {
        if (mode == 2) {
            vornVectorf b{0.0f, 0.0f, 0.0f};
            vorn_call_bump_shader(b, ray, map);
            const vornVectorf n0{float(ray.geometric_normal.x), float(ray.geometric_normal.y),
                                 float(ray.geometric_normal.z)};
            vornVectorf n{n0.x + b.x, n0.y + b.y, n0.z + b.z};
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 0.0f) n = n * (1.0f / len);
            vornTex_area area;
            area.flags = 0;
            area.bias = 0.0f;
            area.sampler_scale = 1.0f;
            area.sampler_settings[1] = 1;
            vorn_texture_vectors_eval(ray, area);
            auto unitDot = [&](const vornVectorf& v) {
                const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                return l > 0.0f ? (v.x * n.x + v.y * n.y + v.z * n.z) / l : 0.0f;
            };
            c[0] = (unitDot(area.T) + 1.0f) * 0.5f;
            c[1] = (unitDot(area.B) + 1.0f) * 0.5f;
            c[2] = unitDot(n0);
        } else if (mode == 3) {
            float f[VORN_SHADER_RESULT_BYTES / sizeof(float)] = {};
            vorn_call_shader_result(f, VORN_TYPE_FLOAT, ray, map);
            c[0] = c[1] = c[2] = f[0];
        } else {
            float rgba[VORN_SHADER_RESULT_BYTES / sizeof(float)] = {};
            vorn_call_shader_result(rgba, VORN_TYPE_COLOR_ALPHA, ray, map);
            if (mode == 1) {
                c[0] = c[1] = c[2] = rgba[3];
            } else {
                c[0] = rgba[0], c[1] = rgba[1], c[2] = rgba[2];
            }
        }
    }
    for (float& x : c) x = !(x > 0.0f) ? 0.0f : (x > 1.0f ? 1.0f : x);
    out = vornColor{c[0], c[1], c[2]};
    return 1;
}

int TexturePreview::bump(vornVectorf& out, vornRay&) {
    out = vornVectorf{0.0f, 0.0f, 0.0f};
    return 0;
}

int TexturePreview::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (!map) return 0;
    if (mode == 0) {
        const int n = vorn_shader_bsdf(bsdf, ray, map);
        if (n > 0) return n;
    }
    vornColor col;
    evaluate(col, ray);
    PreviewSampler* s = bsdfMake<PreviewSampler>(ray, col, ray.normal);
    if (!s || !bsdf.add_bsdf_sampler(s)) return 0;
    return 1;
}

int TexturePreview::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    out->program = nullptr;
    out->parameters = &map;
    out->parameters_size = 20;
    out->kind = VORN_GPU_BLOCK_INSTANCE_NO_PROGRAM;
    return 1;
}

const vornInstaller* texturePreviewInstaller() {
    static const TextureInstaller<TexturePreview> installer(kTexturePreviewParameters);
    return &installer;
}

void registerTexturePreview(vornScene* scene) {
    vorn_register_shader(scene, "vorn_texture_preview", texturePreviewInstaller());
}

}  // namespace vorn::tex
