#include "patterns/brushed_solid.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "patterns/camouflage.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kBrushedSolidParameters[] = {
    {VORN_TYPE_COLOR, "color_1", "-nobump--varying--showsocket-:"},
    {VORN_TYPE_COLOR, "color_2", "-nobump--varying--showsocket-:"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,2,0.1--limits,0,inf--unit/meter-"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,0,1,0.1--limits,0,inf--bump-"},
    {VORN_TYPE_BOOL, "limit_radius", ""},
    {VORN_TYPE_FLOAT, "radius", ""},
    {VORN_TYPE_FLOAT, "radius_falloff", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "angular_noise", "-spin,0,1,0.1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "distortion_noise", "-spin,0,1,0.1--limits,0,inf-"},
    {VORN_TYPE_FLOAT, "distortion_noise_scale", "-spin,0,2,0.1--limits,0,inf-"},
    {VORN_TYPE_FLOAT, "crossover", "-spin,0,5,0.1--limits,0,inf-section,Advanced-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kBrushedSolidParameters, 0, BrushedSolid, color_1)
VORN_STATIC_ASSERT_PARAMETER(kBrushedSolidParameters, 4, BrushedSolid, limit_radius)
VORN_STATIC_ASSERT_PARAMETER(kBrushedSolidParameters, 10, BrushedSolid, crossover)
VORN_STATIC_ASSERT_PARAMETER(kBrushedSolidParameters, 12, BrushedSolid, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kBrushedSolidParameters, 13, BrushedSolid, transform_obj_to_uv)

using BrushedBase = brushed_solid_base<HostMath>;
static_assert(offsetof(BrushedBase, ringFrequency) == 200 && sizeof(BrushedBase) == 224,
              "the brushed solid's GPU block layout");

BrushedSolid::BrushedSolid() {
    color_1 = {0.0f, 0.0f, 0.0f};
    color_2 = {1.0f, 1.0f, 1.0f};
    scale = 1.0f;
    bump_height = 0.5f;
    limit_radius = 0;
    radius = 1.0f;
    radius_falloff = 0.1f;
    angular_noise = 0.0f;
    distortion_noise = 0.0f;
    distortion_noise_scale = 1.0f;
    crossover = 3.0f;
    sync = 0;
    texture_space = 0;
    transform_obj_to_uv.make_identity();
    ringFrequency = pointScale = radiusLimit = distortionFrequency = angularFactor = 0.0f;
}

BrushedSolid::~BrushedSolid() {
    Camouflage::releaseProjector(projector);
}

int BrushedSolid::init(vornRay& ray) {
    ringFrequency = scale > 0.0f ? 50.0f / scale : 50.0f;
    pointScale = 10.0f;
    radiusLimit = radius * 50.0f;
    if (!(radius_falloff >= 0.0f)) radius_falloff = 0.0f;
    if (radius_falloff > 1.0f) radius_falloff = 1.0f;
    distortionFrequency = distortion_noise_scale > 0.0f ? 0.1f / distortion_noise_scale : 0.1f;
    if (angular_noise < 0.0f) angular_noise = 0.0f;
    angularFactor = 1.0f / std::sqrt(angular_noise + 1.0f);
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene, transform_obj_to_uv);
    Camouflage::releaseProjector(projector);
    projector = fresh;
    return 1;
}

void BrushedSolid::exit(vornRay*) {
    Camouflage::releaseProjector(projector);
}

int BrushedSolid::evaluate(vornColor& out, vornRay& ray) {
    if (!projector) {
        out = color_1;
        return 1;
    }
    color(toHd(projector->objectPoint(ray)), toHd(projector->objectNormal(ray)), &out.r);
    return 1;
}

int BrushedSolid::bump(vornVectorf& out, vornRay& ray) {
    hd::Vec3 tilted;
    if (!projector ||
        !bumpNormal(toHd(projector->objectPoint(ray)), toHd(projector->objectNormal(ray)), tilted)) {
        out = {};
        return 1;
    }
    vornVectorf world;
    projector->objectMatrix(ray).transform_normal(fromHd(tilted), world);
    normalizeInPlace(world);
    out = world - vornVectorf{static_cast<float>(ray.normal.x), static_cast<float>(ray.normal.y),
                              static_cast<float>(ray.normal.z)};
    return 1;
}

int BrushedSolid::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(288));
    if (!b) return 0;
    std::memset(b, 0, 288);
    std::memcpy(b, &color_1, 220);
    vornMatrix m = transform_obj_to_uv;
    m.transpose();
    m.copy_to_array(reinterpret_cast<float*>(b + 224));
    return handOutBlock(out, GpuTexture::brushed_solid, b, 288);
}

const vornInstaller* brushedSolidInstaller() {
    static const TextureInstaller<BrushedSolid> installer(kBrushedSolidParameters, VORN_TYPE_COLOR,
                                                          kTextureFlags, 0x501);
    return &installer;
}

void registerBrushedSolid(vornScene* scene) {
    vorn_register_shader(scene, "vorn_brushed_solid", brushedSolidInstaller());
}

}  // namespace vorn::tex
