/*
 * Runs the sawn-wood pattern of wood2_base as a shader node on the CPU and packs its data for the
 * GPU. init must come first: it derives the reciprocals, ring table and point_scale from the
 * parameters and builds the projector. evaluate and bump then take the projector's point, multiply
 * it by point_scale and pass it to the shared colour or height code. gpu_program copies the same
 * derived values, so it depends on init as well, though not on the projector.
 */
#include "patterns/wood2.h"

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

extern constexpr vornParameter_info kWood2Parameters[] = {
    {VORN_TYPE_COLOR, "winter", "-nobump--showsocket--varying-"},
    {VORN_TYPE_COLOR, "spring", "-nobump--showsocket--varying-"},
    {VORN_TYPE_COLOR, "summer", "-nobump--showsocket--varying-"},
    {VORN_TYPE_COLOR, "fall", "-nobump--showsocket--varying-"},
    {VORN_TYPE_COLOR, "knot_color", "-section,Knots--nobump--varying-"},
    {VORN_TYPE_COLOR, "knot_border", "-section,Knots--nobump--varying-"},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-"},
    {VORN_TYPE_FLOAT, "grain_bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_FLOAT, "ring_bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_FLOAT, "ring_width", "-spin,0,5,0.1--pargroup,ringwidth-"},
    {VORN_TYPE_FLOAT, "ring_width_variation", "-spin,0,1,0.1--limits,0,1--pargroup,ringwidth-"},
    {VORN_TYPE_FLOAT, "ring_spacing_variation", "-spin,0.0,1,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "ring_noise", "-spin,0,1,0.1--limits,0,1--section,Variation-"},
    {VORN_TYPE_FLOAT, "axial_noise", "-spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "color_noise", "-spin,0,1,0.1--nobump--section,Variation-"},
    {VORN_TYPE_FLOAT, "seasonal_color_noise", "-spin,0,1,0.1--limits,0,1--nobump--section,Variation-"},
    {VORN_TYPE_FLOAT, "knot_density", "-spin,0,1,0.1--section,Knots-"},
    {VORN_TYPE_FLOAT, "knot_age", "-spin,0,10,0.1--section,Knots-"},
    {VORN_TYPE_FLOAT, "knot_border_size", "-spin,0.0,1,0.1--limits,0.0,1.0-section,Knots-"},
    {VORN_TYPE_FLOAT, "knot_distortion", "-spin,0,1,0.1--section,Knots-"},
    {VORN_TYPE_FLOAT, "branch_scale", "-spin,0,5,0.1--section,Knots-"},
    {VORN_TYPE_FLOAT, "grain_color_bleed", "-spin,0,3,0.1--limits,0,5--section,Grain--nobump-"},
    {VORN_TYPE_FLOAT, "axial_graininess", "-spin,0,1,0.1--limits,0,1--section,Grain-"},
    {VORN_TYPE_FLOAT, "ring_graininess", "-spin,0,1,0.1--limits,0,1--section,Grain-"},
    {VORN_TYPE_FLOAT, "grain_scale", "-spin,0,5,0.1--section,Grain-"},
    {VORN_TYPE_FLOAT, "grain_thinness", "-spin,0.1,5,0.1--limits,0.1,10--section,Grain-"},
    {VORN_TYPE_INT, "seed", "-section,Advanced-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", ""},
    {VORN_TYPE_NONE, "", ""},
};
// Checks a few rows against their fields; a row inserted or moved between them shifts the later
// indices, so keep the table in the field order of wood2_base.
VORN_STATIC_ASSERT_PARAMETER(kWood2Parameters, 0, Wood2Node, winter)
VORN_STATIC_ASSERT_PARAMETER(kWood2Parameters, 6, Wood2Node, scale)
VORN_STATIC_ASSERT_PARAMETER(kWood2Parameters, 26, Wood2Node, seed)
VORN_STATIC_ASSERT_PARAMETER(kWood2Parameters, 28, Wood2Node, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kWood2Parameters, 29, Wood2Node, transform_obj_to_uv)

using Wood2Base = wood2_base<HostMath>;
// The block is six 12-byte colours up to 72, then the scalars, 128 bytes of matrix from 168 to
// 296, and the derived values. The 257 ring positions start at 344 and end at 1372, and one
// reserved float brings the size to 1376.
static_assert(offsetof(Wood2Base, scale) == 72 && offsetof(Wood2Base, seed) == 152 &&
                  offsetof(Wood2Base, texture_space) == 160 &&
                  offsetof(Wood2Base, transform_obj_to_uv) == 168 &&
                  offsetof(Wood2Base, inv_ring_width) == 296 &&
                  offsetof(Wood2Base, inv_branch_scale) == 308 &&
                  offsetof(Wood2Base, inv_ring_graininess) == 324 &&
                  offsetof(Wood2Base, ring_offset) == 332 && offsetof(Wood2Base, ring_table) == 344 &&
                  sizeof(Wood2Base) == 1376,
              "the wood 2 GPU block layout");

Wood2Node::Wood2Node() {
    // Also zeroes the derived fields, the reserved ones and the ring table, which get no defaults
    // below. Until init runs point_scale is therefore 0 and would collapse every point to the
    // origin.
    std::memset(static_cast<void*>(&winter), 0,
                sizeof(Wood2Node) - (reinterpret_cast<char*>(&winter) - reinterpret_cast<char*>(this)));
    winter = {0.93f, 0.63f, 0.35f};
    spring = {0.86f, 0.49f, 0.22f};
    summer = {0.46f, 0.26f, 0.08f};
    fall = {0.95f, 0.62f, 0.33f};
    knot_color = {0.76f, 0.76f, 0.76f};
    knot_border = {0.23f, 0.13f, 0.08f};
    scale = 0.005f;
    grain_bump_height = 0.5f;
    ring_bump_height = 0.5f;
    ring_width = 0.5f;
    ring_width_variation = 0.0f;
    ring_spacing_variation = 0.0f;
    ring_noise = 0.5f;
    axial_noise = 0.5f;
    color_noise = 0.5f;
    seasonal_color_noise = 0.5f;
    knot_density = 0.1f;
    knot_age = 5.0f;
    knot_border_size = 0.1f;
    knot_distortion = 0.1f;
    branch_scale = 0.2f;
    grain_color_bleed = 0.6f;
    axial_graininess = 0.5f;
    ring_graininess = 0.55f;
    grain_scale = 1.0f;
    grain_thinness = 1.0f;
    seed = 0;
    sync = 0;
    texture_space = 0;
    transform_obj_to_uv.make_identity();
    projector = nullptr;
}

Wood2Node::~Wood2Node() {
    Camouflage::releaseProjector(projector);
}

int Wood2Node::init(vornRay& ray) {
    // Has to be repeated after a parameter change, since the ring table depends on seed and
    // ring_spacing_variation. With a variation of 0 each interval is split in the middle, so entry
    // i is i / 256 and the rings are evenly spaced. A branch_scale that is not positive is
    // overwritten with 1.
    setUp();
    // The matrix goes in without the scale, which evaluate and bump apply afterwards through
    // point_scale.
    ObjectCache* fresh = TextureMapping::createProjector(texture_space, ray.scene, transform_obj_to_uv);
    Camouflage::releaseProjector(projector);
    projector = fresh;
    return 1;
}

void Wood2Node::exit(vornRay*) {
    Camouflage::releaseProjector(projector);
}

int Wood2Node::evaluate(vornColor& out, vornRay& ray) {
    // Without a projector (its factory failed) the texture shows its winter colour.
    if (!projector) {
        out = winter;
        return 1;
    }
    // point_scale is 4 / scale, so the default 0.005 multiplies the point by 800; a scale that is
    // not positive gives a factor of 1. color writes three consecutive floats starting at out.r.
    color(hd::mul(toHd(projector->objectPoint(ray)), point_scale), &out.r);
    return 1;
}

int Wood2Node::bump(vornVectorf& out, vornRay& ray) {
    if (!projector) {
        out = vornVectorf{};
        return 1;
    }
    const hd::Vec3 P = hd::mul(toHd(projector->objectPoint(ray)), point_scale);
    // Takes four height evaluations, one at P and one 0.01 further along each axis. The 0.1
    // becomes a factor of 10 on the differences, so a rise of 0.002 gives 0.02. The step is in
    // scaled units, and objectTangent converts the texture-space result for this ray.
    out = projector->objectTangent(ray, fromHd(computeBumpGradient(*this, P, 0.1f)));
    return 1;
}

int Wood2Node::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    // 1376 bytes of fields and derived values plus 64 for the sixteen floats of the matrix.
    enum { kBlock = 1440 };
    auto* b = static_cast<unsigned char*>(vorn_malloc(kBlock));
    if (!b) return 0;
    std::memset(b, 0, kBlock);
    std::memcpy(b, &winter, sizeof(Wood2Base));
    // Transposes a copy, because the node's own matrix is still needed untransposed by init. It
    // carries no scale; point_scale travels in the block.
    vornMatrix m = transform_obj_to_uv;
    m.transpose();
    m.copy_to_array(reinterpret_cast<float*>(b + sizeof(Wood2Base)));
    return handOutBlock(out, GpuTexture::wood2, b, kBlock);
}

const vornInstaller* wood2Installer() {
    // Built on the first call and kept for the life of the program, so later calls return the same
    // address.
    static const TextureInstaller<Wood2Node> installer(kWood2Parameters, VORN_TYPE_COLOR, kTextureFlags,
                                                       0x501);
    return &installer;
}

void registerWood2(vornScene* scene) {
    vorn_register_shader(scene, "vorn_wood2", wood2Installer());
}

}  // namespace vorn::tex
