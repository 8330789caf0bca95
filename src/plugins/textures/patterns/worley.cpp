#include "patterns/worley.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/texture_mapping.h"
#include "patterns/camouflage.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kWorleyParameters[] = {
    {VORN_TYPE_COLOR, "color_1", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_COLOR, "color_2", "-varying--showsocket--nobump-:"},
    {VORN_TYPE_INT, "cell_type", "-radio,Circular;0,Square;1,Diamond;2-"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1.0,1.0,0.01--bump-:height multiplier"},
    {VORN_TYPE_FLOAT, "contrast", "-spin,0,5,0.1--limits,0,5--pargroup,contrast-:"},
    {VORN_TYPE_FLOAT, "low", "-spin,0,1,0.1--limits,0,1--pargroup,contrast-:"},
    {VORN_TYPE_FLOAT, "high", "-spin,0,1,0.1--limits,0,1--pargroup,contrast-:"},
    {VORN_TYPE_FLOAT, "shape_1", "-spin,-1,1,0.01--pargroup,shape-:"},
    {VORN_TYPE_FLOAT, "shape_2", "-spin,-1,1,0.01--pargroup,shape-:"},
    {VORN_TYPE_FLOAT, "shape_3", "-spin,-1,1,0.01--pargroup,shape-:"},
    {VORN_TYPE_INT, "levels", "-spin,1,5,1--limits,1,10--pargroup,levels-:"},
    {VORN_TYPE_FLOAT, "level_scale", "-spin,0,5,0.1--limits,0,5--pargroup,levels-:"},
    {VORN_TYPE_FLOAT, "noise", "-spin,0.0,1.0,0.1--limits,0,inf--pargroup,distortion-"},
    {VORN_TYPE_FLOAT, "noise_scale", "-spin,0.0,1.0,0.1--limits,0,inf--pargroup,distortion-"},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kWorleyParameters, 0, Worley, color_1)
VORN_STATIC_ASSERT_PARAMETER(kWorleyParameters, 2, Worley, cell_type)
VORN_STATIC_ASSERT_PARAMETER(kWorleyParameters, 11, Worley, levels)
VORN_STATIC_ASSERT_PARAMETER(kWorleyParameters, 16, Worley, sync)
VORN_STATIC_ASSERT_PARAMETER(kWorleyParameters, 17, Worley, transform_obj_to_uv)

using WorleyBase = Worley_base<HostMath>;
static_assert(offsetof(WorleyBase, transform_obj_to_uv) == 88 && offsetof(WorleyBase, rangeLow) == 216 &&
                  offsetof(WorleyBase, inverseNoiseScale) == 232 && sizeof(WorleyBase) == 240,
              "the Worley texture's GPU block layout");

float radicalInverse2(uint32_t i) {
    float v = 0.0f, w = 0.5f;
    for (; i; i >>= 1, w *= 0.5f)
        if (i & 1u) v += w;
    return v;
}

float radicalInverse3(uint32_t i) {
    float v = 0.0f, w = 0.33333334f;
    for (; i; i /= 3, w *= 0.33333334f) v += static_cast<float>(i % 3) * w;
    return v;
}

Worley::Worley() {
    std::memset(static_cast<void*>(&color_1), 0,
                sizeof(Worley) - (reinterpret_cast<char*>(&color_1) - reinterpret_cast<char*>(this)));
    color_1 = {0.0f, 0.0f, 0.0f};
    color_2 = {1.0f, 1.0f, 1.0f};
    cell_type = 0;
    scale = 0.01f;
    bump_height = 1.0f;
    contrast = 1.0f;
    low = 0.0f;
    high = 1.0f;
    shape_1 = 1.0f;
    shape_2 = -1.0f;
    shape_3 = 0.0f;
    levels = 1;
    level_scale = 1.4f;
    noise = 0.0f;
    noise_scale = 1.0f;
    texture_space = 0;
    sync = 0;
    transform_obj_to_uv.make_identity();
    projector = nullptr;
}

Worley::~Worley() {
    Camouflage::releaseProjector(projector);
}

void Worley::measureRange() {
    enum { kSamples = 4096 };
    static_assert(kSamples == 4096, "the sample count");
    float* values = new float[kSamples];
    for (uint32_t i = 0; i < kSamples; ++i)
        values[i] = evaluate(hd::vec3(static_cast<float>(i) * 0.0048828125f, 20.0f * radicalInverse2(i),
                                      20.0f * radicalInverse3(i)));
    std::sort(values, values + kSamples);
    const float spread = (values[kSamples - 1] - values[0]) * 0.2f;
    values[0] = values[0] - spread;
    values[kSamples - 1] = values[kSamples - 1] + spread;
    const auto limited = [](float v) {
        if (!(v >= 0.0f)) return 0;
        return v >= 4095.0f ? 4095 : static_cast<int>(v);
    };
    rangeLow = values[limited(std::floor(low * 4096.0f))];
    rangeHigh = values[limited(std::ceil(high * 4095.0f))];
    rangeScale = 1.0f / (rangeHigh - rangeLow);
    delete[] values;
}

int Worley::init(vornRay& ray) {
    inverseScale = scale > 0.0f ? 1.0f / scale : 1.0f;
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene, transform_obj_to_uv);
    Camouflage::releaseProjector(projector);
    projector = fresh;
    inverseNoiseScale = noise_scale > 0.0f ? 1.0f / noise_scale : 1.0f;
    if (low > high) low = 0.0f, high = 1.0f;
    measureRange();
    return 1;
}

void Worley::exit(vornRay*) {
    Camouflage::releaseProjector(projector);
}

int Worley::evaluate(vornColor& out, vornRay& ray) {
    // Without a projector (its factory failed) the texture shows its first colour.
    if (!projector) {
        out = color_1;
        return 1;
    }
    color(hd::mul(toHd(projector->objectPoint(ray)), inverseScale), &out.r);
    return 1;
}

int Worley::bump(vornVectorf& out, vornRay& ray) {
    if (!projector) {
        out = vornVectorf{};
        return 1;
    }
    const hd::Vec3 P = hd::mul(toHd(projector->objectPoint(ray)), inverseScale);
    out = projector->objectTangent(ray, fromHd(computeBumpGradient(*this, P, bump_height)));
    return 1;
}

int Worley::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(304));
    if (!b) return 0;
    std::memset(b, 0, 304);
    std::memcpy(b, &color_1, 240);
    vornMatrix m = transform_obj_to_uv;
    m.transpose();
    m.copy_to_array(reinterpret_cast<float*>(b + 240));
    return handOutBlock(out, GpuTexture::worley, b, 304);
}

const vornInstaller* worleyInstaller() {
    static const TextureInstaller<Worley> installer(kWorleyParameters, VORN_TYPE_COLOR, kTextureFlags, 0x500);
    return &installer;
}

void registerWorley(vornScene* scene) {
    vorn_register_shader(scene, "vorn_worley", worleyInstaller());
}

}  // namespace vorn::tex
