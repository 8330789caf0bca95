/*
 * Computes a 2D lattice of repeated shapes as colour with alpha, as a bump vector and as
 * coordinates for other nodes. init turns the parameters in m into derived fields, also kept in m,
 * and builds the MeshShape; shading and the GPU block read those fields, so init has to run first.
 * evaluate, bump and the mapping query share one path: the mapping yields (u, v), search looks for
 * a shape there, and the hit supplies depth, gradient or local position. A failed mapping counts
 * as a miss.
 */
#include "patterns/mesh_pattern.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "patterns/host_math.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

// A row's index has to match the member it fills. The mapping rows take 0 to 13, so background is
// row 14. In the choice lists the number after the semicolon is the value, not the position:
// Ellipse comes second but stands for 6.
extern constexpr vornParameter_info kMeshParameters[] = {
    VORN_TEX_MAPPING_PARAMETER_ROWS,
    {VORN_TYPE_COLOR, "background", "-color--varying--nobump--showsocket-:"},
    {VORN_TYPE_COLOR, "color", "-varying--nobump--showsocket-:"},
    {VORN_TYPE_INT, "shape",
     "-combobox,Circle;0,Ellipse;6,Triangle;1,Square;2,Pentagon;3,Hexagon;4,Line;5--section,Shape-"},
    {VORN_TYPE_INT, "mesh", "-radio,Square;1,Staggered;2,Hexagonal;3,Custom;0--section,Shape-"},
    {VORN_TYPE_FLOAT, "shape_width", "-unit/meter--section,Shape-"},
    {VORN_TYPE_FLOAT, "shape_height", "-unit/meter--section,Shape-"},
    {VORN_TYPE_FLOAT, "distance_u", "-unit/meter--section,Shape-"},
    {VORN_TYPE_FLOAT, "distance_v", "-unit/meter--section,Shape-"},
    {VORN_TYPE_FLOAT, "shift", "-spin,0,1,0.1--limits,0,1--section,Shape-"},
    {VORN_TYPE_FLOAT, "shape_angle", "-spin,-180,180,1--limits,-180,180--section,Shape--unit/degree-"},
    {VORN_TYPE_FLOAT, "falloff", "-spin,0,1,0.1--limits,0,2--section,Shape-"},
    {VORN_TYPE_BOOL, "show_outline", "-section,Outline-"},
    {VORN_TYPE_COLOR, "outline_color", "-varying--nobump--section,Outline-"},
    {VORN_TYPE_FLOAT, "outline_size", "-spin,0,1,0.1--limits,0,1--section,Outline-"},
    {VORN_TYPE_BOOL, "blend_outline", "-section,Outline-"},
    {VORN_TYPE_INT, "alpha_mode",
     "-section,Outline--radio,Stencil Hole;0,Stencil Patch;1,Fuzzy Hole;2,Fuzzy Patch;3,Opaque;4-:Alpha can "
     "be "
     "stencil-like and reacts to falloff size, or fuzzy."},
    {VORN_TYPE_FLOAT, "jitter", "-spin,0,1,0.1--limits,0,1--section,Variation-"},
    {VORN_TYPE_FLOAT, "distortion", "-spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "distortion_scale", "-spin,0,1,0.1--section,Variation-"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kMeshParameters, 0, MeshPattern, map.texture_space)
VORN_STATIC_ASSERT_PARAMETER(kMeshParameters, 13, MeshPattern, map.uv_shader)
VORN_STATIC_ASSERT_PARAMETER(kMeshParameters, 14, MeshPattern, m.background)
VORN_STATIC_ASSERT_PARAMETER(kMeshParameters, 26, MeshPattern, m.outline_color)
VORN_STATIC_ASSERT_PARAMETER(kMeshParameters, 34, MeshPattern, m.sync)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The GPU block: the storage from texture_space up to the shape object.
static_assert(offsetof(MeshPattern, shape) - offsetof(MeshPattern, map) == 408, "the mesh's GPU block");
#pragma GCC diagnostic pop

namespace {

// Row numbers in kMeshParameters, passed to vorn_shader_parameter_varying. They have to move with
// the table; the assertions above cover 14 and 26, but not 15.
enum { kBackgroundIndex = 14, kColorIndex = 15, kOutlineIndex = 26 };
// 408 repeats the asserted distance from map to shape, so a new field changes both places.
enum : uint32_t { kBlockReported = 408, kBlockAllocated = 488 };

vornTex_area request(uint32_t flags) {
    vornTex_area area;
    area.flags = flags;
    return area;
}

// Zero, negative and NaN inputs all fail the comparison and become 1, which keeps the result
// usable as a divisor.
float orOne(float x) {
    return x > 1e-10f ? x : 1.0f;
}

}  // namespace

MeshPattern::MeshPattern() {
    // Has to come before the defaults, which it would wipe. Fields not set below stay zero, among
    // them color (black), falloff, jitter and distortion.
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    const float white[3] = {1.0f, 1.0f, 1.0f}, outline[3] = {0.4f, 0.5f, 0.6f};
    std::memcpy(m.background, white, sizeof white);
    std::memcpy(m.outline_color, outline, sizeof outline);
    m.shape = 0;
    m.mesh = 1;
    m.shape_width = m.shape_height = 0.005f;
    m.distance_u = m.distance_v = 0.01f;
    m.outline_size = 0.2f;
    m.distortion_scale = 1.0f;
    m.bump_height = 1.0f;
}

MeshPattern::~MeshPattern() {
    delete shape;  // the mapping deletes a projector it still holds
}

int MeshPattern::init(vornRay& ray) {
    scene = ray.scene;
    MappingParameters unscaled = map;
    unscaled.uv_scale_u = unscaled.uv_scale_v = 1.0f;  // the scales only limit the lattice
    unscaled.setupMapping(ray, mapping);
    // The fixed lattices overwrite the distance_v and shift parameters themselves, so the size
    // query also sees the values in use. Custom (0) reaches default and keeps the given ones.
    switch (m.mesh) {
        case 1:
            m.distance_v = m.distance_u, m.shift = 0.0f;
            break;
        case 2:
            m.distance_v = m.distance_u, m.shift = 0.5f;
            break;
        case 3:
            // The factor is half the square root of 3. With distance_u 0.01 the rows lie 0.00866
            // apart and shift by 0.005; hypot(0.005, 0.00866) is 0.01 again, so all six neighbours
            // are equally far.
            m.distance_v = 0.8660254f * m.distance_u, m.shift = 0.5f;
            break;
        default:
            break;
    }
    m.columnStep[0] = m.distance_u, m.columnStep[1] = 0.0f;
    if (std::hypot(m.columnStep[0], m.columnStep[1]) < 1e-10f) m.columnStep[0] = 1.0f, m.columnStep[1] = 0.0f;
    m.rowStep[0] = m.shift * m.distance_u, m.rowStep[1] = m.distance_v;
    if (std::hypot(m.rowStep[0], m.rowStep[1]) < 1e-10f) m.rowStep[0] = 0.0f, m.rowStep[1] = 1.0f;
    // Shapes are measured in units of half their smaller side: 0.01 by 0.005 gives halfMin 0.0025
    // and invHalfMin 400, hence halfWidth 2 and halfHeight 1 below.
    m.halfMin = orOne(0.5f * std::fmin(m.shape_width, m.shape_height));
    m.invHalfMin = 1.0f / m.halfMin;
    m.invFalloff = m.falloff > 0.0f ? 1.0f / m.falloff : 1.0f;
    Transform2D forward = Transform2D::rotationDegrees(m.shape_angle);
    forward.scaleUniform(m.invHalfMin);
    std::memcpy(m.shapeTransform, forward.m, sizeof forward.m);
    const Transform2D back = Transform2D::rotationDegrees(-m.shape_angle);
    std::memcpy(m.inverseShapeTransform, back.m, sizeof back.m);
    // Uses the real scales from map, not the copy's. A scale of 1 with the default sizes gives 0.5
    // - 0.0025 - 0.00001 = 0.49749 here and 0.51 for the outer limit.
    m.innerLimitU = 0.5f * map.uv_scale_u - m.halfMin - 1e-5f;
    m.innerLimitV = 0.5f * map.uv_scale_v - m.halfMin - 1e-5f;
    const float H = orOne(std::fmax(m.distance_u, m.distance_v));
    m.outerLimitU = 0.5f * map.uv_scale_u + H;
    m.outerLimitV = 0.5f * map.uv_scale_v + H;
    // The diagonal of a lattice cell, which ties jitter and distortion to the spacing: a square
    // 0.01 lattice gives about 0.01414, so jitter 1 has amplitude 0.00707. Jitter outside 0 to 1
    // is switched off, not clamped.
    const float J = std::hypot(m.columnStep[0] + m.rowStep[0], m.columnStep[1] + m.rowStep[1]);
    m.distortionFrequency = m.distortion_scale > 0.0f ? 1.0f / (m.distortion_scale * J) : 1.0f;
    m.distortionAmplitude = m.distortion > 0.0f ? m.distortion * J : 0.0f;
    m.jitterAmplitude = m.jitter >= 0.0f && m.jitter <= 1.0f ? 0.5f * m.jitter * J : 0.0f;
    m.halfWidth = 0.5f * m.shape_width * m.invHalfMin;
    m.halfHeight = 0.5f * m.shape_height * m.invHalfMin;
    if (m.halfWidth < 1e-10f) m.halfWidth = 1.0f;
    if (m.halfHeight < 1e-10f) m.halfHeight = 1.0f;
    delete shape;
    // Needs the final half sizes. If the allocation fails, shape is null and search reports
    // misses, so the texture shows plain background although init still returns 1.
    shape = new (std::nothrow) MeshShape(MeshShape::make<HostMath>(m.shape, m.halfWidth, m.halfHeight));
    m.backgroundAlpha = (m.alpha_mode == 0 || m.alpha_mode == 2 || m.alpha_mode == 4) ? 1.0f : 0.0f;
    return 1;
}

void MeshPattern::exit(vornRay*) {
    delete shape;
    // The destructor deletes shape too, so the pointer must not keep its old value.
    shape = nullptr;
    mapping.exit(scene);
}

bool MeshPattern::search(float u, float v, ShapeHit& hit) const {
    return shape && m.search<HostMath>(u, v, map.uv_flags, *shape, hit);
}

int MeshPattern::evaluate(vornColor& out, vornRay& ray) {
    float* o = &out.r;  // an RGBA result: four floats
    // Resolved before the hit test because both outcomes use it. Working on a local copy leaves
    // the constant in m unchanged.
    vornColor bg = {m.background[0], m.background[1], m.background[2]};
    vorn_shader_parameter_varying(this, kBackgroundIndex, ray, &bg);
    vornTex_area area = request(0);
    ShapeHit hit;
    if (!mapping.evaluate(ray, area) || !search(area.u, area.v, hit)) {
        o[0] = bg.r, o[1] = bg.g, o[2] = bg.b, o[3] = m.backgroundAlpha;
        return 1;
    }
    vornColor c = {m.color[0], m.color[1], m.color[2]};
    vornColor line = {m.outline_color[0], m.outline_color[1], m.outline_color[2]};
    // Fetched after the hit test, so shaders on these inputs are not run where the background
    // shows.
    vorn_shader_parameter_varying(this, kColorIndex, ray, &c);
    if (m.show_outline) vorn_shader_parameter_varying(this, kOutlineIndex, ray, &line);
    m.shade(hit.depth, &bg.r, &c.r, &line.r, o);
    return 1;
}

int MeshPattern::bump(vornVectorf& out, vornRay& ray) {
    vornTex_area area = request(VORN_TEX_AREA_WANT_DERIVATIVES | VORN_TEX_AREA_WANT_VECTORS);
    ShapeHit hit;
    if (!mapping.evaluate(ray, area) || !search(area.u, area.v, hit)) {
        out = vornVectorf{0.0f, 0.0f, 0.0f};
        return 1;
    }
    const float k = m.bumpFactor(hit.depth);
    // The gradient lies in the (u, v) plane; its parts weight the area's T and B vectors, which is
    // why the request above asks for vectors.
    const float gx = hit.gradient[0], gy = hit.gradient[1];
    out = {k * (gx * area.T.x + gy * area.B.x), k * (gx * area.T.y + gy * area.B.y),
           k * (gx * area.T.z + gy * area.B.z)};
    return 1;
}

bool MeshPattern::info(vornRay* ray, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_MAPPING: {
            if (!ray || !answer) return false;
            auto& area = *static_cast<vornTex_area*>(answer);
            ShapeHit hit;
            if (!mapping.evaluate(*ray, area) || !search(area.u, area.v, hit)) return false;
            // Rescales by the half size: with halfWidth 2, local[0] = 2 gives 0.25 * 2 = 0.5, so
            // the sides land at -0.5 and 0.5 for any shape size.
            area.u = (0.5f / m.halfWidth) * hit.local[0];
            area.v = (0.5f / m.halfHeight) * hit.local[1];
            return true;
        }
        case VORN_QUERY_SOURCE_UV: {
            if (!ray || !answer) return false;
            auto* record = static_cast<vornTex_source_query*>(answer);
            return mapping.sourceUv(*ray, record->u, record->v);
        }
        case VORN_QUERY_SIZE_RANGE: {
            if (!answer) return false;
            auto* range = static_cast<float*>(answer);
            // Widens the caller's range, which must hold valid numbers on entry. A distance of
            // 0.01 contributes 0.1.
            for (float d : {10.0f * m.distance_u, 10.0f * m.distance_v}) {
                range[0] = std::fmin(range[0], d);
                range[1] = std::fmax(range[1], d);
            }
            return true;
        }
        default:
            return false;
    }
}

// Copies m raw with its derived fields, so init must have run. As in init, the mapping part gets
// scales of 1; the real ones act through the limits in m.
int MeshPattern::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    MappingParameters unscaled = map;
    unscaled.uv_scale_u = unscaled.uv_scale_v = 1.0f;
    unsigned char* b = unscaled.newGpuBlock(kBlockAllocated);
    if (!b) return 0;
    std::memcpy(b + MappingParameters::kGpuBlockHead, &m, sizeof m);
    return handOutBlock(out, GpuTexture::mesh, b, kBlockReported);
}

const vornInstaller* meshInstaller() {
    // Built on the first call and kept until the program ends, so scenes can share the returned
    // pointer.
    static const TextureInstaller<MeshPattern> installer(kMeshParameters, VORN_TYPE_COLOR_ALPHA,
                                                         kTextureFlags, 0x700);
    return &installer;
}

void registerMesh(vornScene* scene) {
    vorn_register_shader(scene, "vorn_mesh", meshInstaller());
}

}  // namespace vorn::tex
