/*
 * Wraps the wood pattern as a shader node, from its parameter table to the block its GPU program
 * reads. init builds a projector from the texture space and the scaled matrix; evaluate and bump
 * ask it for the point and hand that to the functions inherited from wood_base. gpu_program does
 * not use the projector and packs the fields with a matrix made from the same scale. Parameter
 * table, field order and block layout must agree, which the static asserts check at selected
 * members.
 */
#include "patterns/wood.h"

#include <cstddef>
#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/texture_mapping.h"
#include "patterns/camouflage.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

extern constexpr vornParameter_info kWoodParameters[] = {
    {VORN_TYPE_COLOR, "color1", "-varying--nobump-:"},
    {VORN_TYPE_COLOR, "color2", "-varying--nobump-:"},
    {VORN_TYPE_FLOAT, "ring width", "-varying--spin,0,1,0.01--limits,0,1-:"},
    {VORN_TYPE_FLOAT, "ring noise", "-spin,0,5,0.1--section,Variation-:"},
    {VORN_TYPE_FLOAT, "axial noise", "-spin,0,5,0.1--section,Variation-:"},
    {VORN_TYPE_FLOAT, "color noise", "-spin,0,5,0.1--section,Variation-:"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:"},
    {VORN_TYPE_FLOAT, "bump_height", "-varying--spin,-0.5,0.5,0.01--bump-:height multiplier"},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kWoodParameters, 0, WoodNode, color1)
VORN_STATIC_ASSERT_PARAMETER(kWoodParameters, 2, WoodNode, ring_width)
VORN_STATIC_ASSERT_PARAMETER(kWoodParameters, 8, WoodNode, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kWoodParameters, 9, WoodNode, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kWoodParameters, 10, WoodNode, sync)

using WoodBase = wood_base<HostMath>;
// gpu_program copies these 192 bytes as they lie in memory, so moving or resizing a field also
// changes what the GPU program reads.
static_assert(offsetof(WoodBase, transform_obj_to_uv) == 56 && offsetof(WoodBase, sync) == 184 &&
                  sizeof(WoodBase) == 192,
              "the wood's GPU block layout");

WoodNode::WoodNode() {
    // Clearing starts at color1 to leave the vornShader part in front of it intact, and has to
    // come before the defaults, which it would otherwise wipe.
    std::memset(static_cast<void*>(&color1), 0,
                sizeof(WoodNode) - (reinterpret_cast<char*>(&color1) - reinterpret_cast<char*>(this)));
    color1 = {0.73f, 0.51f, 0.22f};
    color2 = {0.6f, 0.35f, 0.12f};
    ring_width = 0.3f;
    ring_noise = 0.5f;
    axial_noise = 2.0f;
    color_noise = 0.5f;
    scale = 0.005f;
    bump_height = 0.1f;
    texture_space = 0;
    transform_obj_to_uv.make_identity();
    sync = 0;
    projector = nullptr;
}

WoodNode::~WoodNode() {
    Camouflage::releaseProjector(projector);
}

int WoodNode::init(vornRay& ray) {
    // The new projector is made before the old one is released, so a repeated init replaces it. A
    // null result is stored too and still counts as success.
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene,
                                                         textureMatrix(transform_obj_to_uv, scale, 4.0f));
    Camouflage::releaseProjector(projector);
    projector = fresh;
    return 1;
}

void WoodNode::exit(vornRay*) {
    Camouflage::releaseProjector(projector);
}

int WoodNode::evaluate(vornColor& out, vornRay& ray) {
    // Without a projector (its factory failed) the texture shows its first colour.
    if (!projector) {
        out = color1;
        return 1;
    }
    color(toHd(projector->objectPoint(ray)), &out.r);
    return 1;
}

int WoodNode::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? fromHd(gradient(toHd(projector->objectPoint(ray)))) : vornVectorf{};
    return 1;
}

// Widens the caller's range to include scale, so both floats must be set beforehand: with scale
// 0.005, {0.01, 0.02} becomes {0.005, 0.02}. Other queries leave answer untouched.
bool WoodNode::info(vornRay*, int query, void* answer) {
    if (query != VORN_QUERY_SIZE_RANGE || !answer) return false;
    auto* range = static_cast<float*>(answer);
    if (scale < range[0]) range[0] = scale;
    if (scale > range[1]) range[1] = scale;
    return true;
}

int WoodNode::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    auto* b = static_cast<unsigned char*>(vorn_malloc(256));
    if (!b) return 0;
    std::memset(b, 0, 256);
    std::memcpy(b, &color1, 192);
    // The fields fill the first 192 bytes, leaving 64 for sixteen matrix floats. Scale and the
    // factor 4 match those in init, keeping both renderers at the same ring size.
    gpuMatrix(transform_obj_to_uv, scale, 4.0f, reinterpret_cast<float*>(b + 192));
    return handOutBlock(out, GpuTexture::wood, b, 256);
}

const vornInstaller* woodInstaller() {
    static const TextureInstaller<WoodNode> installer(kWoodParameters);
    return &installer;
}

void registerWood(vornScene* scene) {
    vorn_register_shader(scene, "vorn_wood", woodInstaller());
    vorn_register_shader(scene, "wood", woodInstaller());
}

}  // namespace vorn::tex
