#include "patterns/camouflage.h"

#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kCamouflageParameters[] = {
    {VORN_TYPE_COLOR, "color_1", "-varying--showsocket-"},
    {VORN_TYPE_COLOR, "color_2", "-varying--showsocket-"},
    {VORN_TYPE_COLOR, "color_3", "-varying--showsocket-"},
    {VORN_TYPE_COLOR, "color_4", "-varying--showsocket-"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-:"},
    {VORN_TYPE_FLOAT, "color_balance", "-spin,0,1,0.1-:"},
    {VORN_TYPE_FLOAT, "distortion", "-varying--spin,0,1,0.1--pargroup,distort--section,Variation-:"},
    {VORN_TYPE_FLOAT, "distortion_scale", "-spin,0,1,0.1--pargroup,distort--section,Variation-:"},
    {VORN_TYPE_FLOAT, "spray", "-varying--spin,0,1,0.1--section,Variation-:"},
    {VORN_TYPE_BOOL, "mix_colors", "-section,Variation-"},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kCamouflageParameters, 0, Camouflage, color_1)
VORN_STATIC_ASSERT_PARAMETER(kCamouflageParameters, 4, Camouflage, scale)
VORN_STATIC_ASSERT_PARAMETER(kCamouflageParameters, 10, Camouflage, mix_colors)
VORN_STATIC_ASSERT_PARAMETER(kCamouflageParameters, 12, Camouflage, sync)
VORN_STATIC_ASSERT_PARAMETER(kCamouflageParameters, 13, Camouflage, transform_obj_to_uv)

using CamouflageBase = camouflage_base<HostMath>;
static_assert(offsetof(CamouflageBase, distortionFrequency) == 216 && sizeof(CamouflageBase) == 240,
              "the camouflage's GPU block layout");

namespace {

constexpr float rgb8(int v) {
    return static_cast<float>(v) / 255.0f;
}

float reciprocalOr1(float x) {
    return x > 0.0f ? 1.0f / x : 1.0f;
}

}  // namespace

Camouflage::Camouflage() {
    // Everything after the first colour starts cleared, so the default matrix is all zero.
    std::memset(static_cast<void*>(&color_2), 0,
                sizeof(Camouflage) - (reinterpret_cast<char*>(&color_2) - reinterpret_cast<char*>(this)));
    color_1 = {rgb8(42), rgb8(51), rgb8(29)};
    color_2 = {rgb8(73), rgb8(78), rgb8(32)};
    color_3 = {rgb8(169), rgb8(149), rgb8(100)};
    color_4 = {0.0f, 0.0f, 0.0f};
    scale = 0.05f;
    bump_height = 1.0f;
    color_balance = 1.0f;
    distortion = 1.0f;
    distortion_scale = 0.75f;
    spray = 0.0f;
    mix_colors = 0;
    texture_space = 0;
    sync = 0;
}

Camouflage::~Camouflage() {
    releaseProjector(projector);
}

void Camouflage::releaseProjector(ObjectCache*& slot) {
    ObjectCache* p = slot;
    slot = nullptr;
    ObjectCache::destroy(p);
}

vornMatrix Camouflage::projectorMatrix(const vornMatrix& transform, float scale) {
    bool zero = true;
    for (double v : transform.e) zero = zero && v == 0.0;
    vornMatrix m = transform;
    if (zero) m.make_identity();
    m.scale(scale > 0.0f ? 1.0 / scale : 1.0);
    return m;
}

int Camouflage::init(vornRay& ray) {
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene,
                                                         projectorMatrix(transform_obj_to_uv, scale));
    releaseProjector(projector);
    projector = fresh;
    distortionFrequency = reciprocalOr1(distortion_scale);
    mixExponent = reciprocalOr1(color_balance);
    const float f = 0.9f + 0.05f * color_balance, e = f + 0.05f * color_balance;
    L1 = 0.45f / e, L2 = 0.9f / e, L3 = f / e, L4 = e / e;
    return 1;
}

void Camouflage::exit(vornRay*) {
    releaseProjector(projector);
}

int Camouflage::evaluate(vornColor& out, vornRay& ray) {
    if (!projector) {
        out = color_1;
        return 1;
    }
    color(toHd(projector->objectPoint(ray)), &out.r);
    return 1;
}

int Camouflage::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? projector->objectTangent(ray, fromHd(gradient(toHd(projector->objectPoint(ray)))))
                    : vornVectorf{};
    return 1;
}

int Camouflage::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(304));
    if (!b) return 0;
    std::memset(b, 0, 304);
    std::memcpy(b, &color_1, 240);
    // The stored matrix, as the scene gave it; the program takes an all-zero one as the identity.
    gpuMatrix(transform_obj_to_uv, scale, 1.0f, reinterpret_cast<float*>(b + 240));
    return handOutBlock(out, GpuTexture::camouflage, b, 304);
}

const vornInstaller* camouflageInstaller() {
    static const TextureInstaller<Camouflage> installer(kCamouflageParameters, VORN_TYPE_COLOR, kTextureFlags,
                                                        0x501);
    return &installer;
}

void registerCamouflage(vornScene* scene) {
    vorn_register_shader(scene, "vorn_camouflage", camouflageInstaller());
}

}  // namespace vorn::tex
