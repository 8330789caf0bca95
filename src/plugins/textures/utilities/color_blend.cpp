/*
 * Evaluates a layer blend on the CPU and packs the same parameters into a block for the GPU
 * program. A hit reads the varying inputs, composites them with ops::blendComposite, derives one
 * mask factor, and lets ops::blendFinish apply it to alpha and clamp the result. The mask mode is
 * normalised wherever it is used, so neither path depends on init for that.
 */
#include "utilities/color_blend.h"

#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "utilities/color_ops.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

// The rows keep the order of the class members, and a row's position is the index evaluate passes
// to varying. The blend_mode numbers must match the kBlend constants in color_ops.h. The
// VORN_TYPE_NONE row ends the table.
extern constexpr vornParameter_info kColorBlendParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "source", "-color--varying--showsocket-", {{0.0, 0.0, 0.0, 1.0}}},
    {VORN_TYPE_COLOR_ALPHA, "background", "-varying--showsocket-", {{1.0, 1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "alpha", "-varying--limits,0,1--spin,0,1,0.1-", {{1.0}}},
    {VORN_TYPE_INT, "blend_mode",
     "-combobox,Normal;0,Multiply;2,Screen;3,Overlay;4,Soft Light;5,Hard Light;6,Darken;7,Lighten;8,Burn;9,"
     "Difference;1,Sum;10-"},
    {VORN_TYPE_FLOAT, "source_alpha", "-varying--showsocket--limits,0,1--spin,0,1,0.1-", {{1.0}}},
    {VORN_TYPE_FLOAT, "background_alpha", "-varying--limits,0,1--spin,0,1,0.1-", {{1.0}}},
    {VORN_TYPE_INT, "mask_mode", "-combobox,Red;0,Green;1,Blue;2,Alpha;3,Color;4-", {{4.0}}},
    {VORN_TYPE_BOOL, "clip_using_source", ""},
    {VORN_TYPE_BOOL, "invert_mask", ""},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR_ALPHA, "clipping_mask", "-varyingonly--showsocket-"},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kColorBlendParameters, 6, ColorBlend, mask_mode)
VORN_STATIC_ASSERT_PARAMETER(kColorBlendParameters, 8, ColorBlend, invert_mask)
VORN_STATIC_ASSERT_PARAMETER(kColorBlendParameters, 9, ColorBlend, clipping_mask)

int ColorBlend::init(vornRay& ray) {
    // A stored -1 becomes 4294967295 as unsigned, which is above 4, so it turns into 4.
    mask_mode = normalizedMaskMode(mask_mode);
    if (clipping_mask) vorn_call_init_shader(ray, clipping_mask);
    return 1;
}

void ColorBlend::exit(vornRay* ray) {
    // The ray may be null here; the scene is then taken from the shader itself.
    if (clipping_mask) vorn_call_exit_shader(ray ? ray->scene : vorn_shader_scene(this), clipping_mask);
}

int ColorBlend::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba s = varying(this, 0, source, ray), b = varying(this, 1, background, ray);
    const float global = varying(this, 2, alpha, ray);
    // Index 3 is skipped because blend_mode is a plain integer read straight from the member.
    const float sa = varying(this, 4, source_alpha, ray), ba = varying(this, 5, background_alpha, ray);
    const float sv[4] = {s.r, s.g, s.b, s.a}, bv[4] = {b.r, b.g, b.b, b.a};
    float r[4];
    // Multiply with source 0.5 over background 0.8, both opaque, gives 0.4. With source_alpha 0.5
    // the factor f is 0.5, so the result is 0.4 * 0.5 + 0.5 * 0.8 = 0.6.
    ops::blendComposite(sv, bv, blend_mode, sa, ba, r);
    float m = 1.0f;
    if (clipping_mask) {
        // Starting from ones means a mask shader that writes nothing leaves the factor at 1 before
        // inversion.
        float mask[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        vorn_call_shader_result(mask, VORN_TYPE_COLOR_ALPHA, ray, clipping_mask);
        const int32_t mode = normalizedMaskMode(mask_mode);
        m = mode < 4 ? mask[mode] : ops::mean3(mask[0], mask[1], mask[2]);
        if (invert_mask) m = 1.0f - m;
    }
    // This comes after the inversion, so the source's alpha is never inverted, and it uses s.a
    // without source_alpha. A mask of 0.25, inverted to 0.75, with s.a 0.5 gives 0.375.
    if (clip_using_source) m *= s.a;
    ops::blendFinish(m, global, r);
    std::memcpy(static_cast<void*>(&out), r, sizeof r);
    return 1;
}

int ColorBlend::bump(vornVectorf&, vornRay&) {
    return 0;
}

int ColorBlend::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(72));
    if (!b) return 0;
    std::memset(b, 0, 72);
    // Copies source through invert_mask as one run of 60 bytes, so the order and size of those
    // members are part of the GPU layout. Bytes 60 to 63 stay zero as padding before the 8-byte
    // pointer at 64.
    std::memcpy(b, &source, 60);
    const int32_t mode = normalizedMaskMode(mask_mode);
    std::memcpy(b + 48, &mode, 4);
    std::memcpy(b + 64, &clipping_mask, 8);
    return handOutBlock(out, GpuTexture::color_blend, b, 72);
}

const vornInstaller* colorBlendInstaller() {
    static const TextureInstaller<ColorBlend> installer(kColorBlendParameters, VORN_TYPE_COLOR_ALPHA,
                                                        kTextureFlags, 0x600);
    return &installer;
}

void registerColorBlend(vornScene* scene) {
    vorn_register_shader(scene, "vorn_color_blend", colorBlendInstaller());
}

}  // namespace vorn::tex
