#pragma once
// Placement of 2D textures: the standard mapping parameters of a node, the prepared mapping with
// its 2D transform, and the evaluation that turns a ray hit into texture coordinates (u, v) with,
// on request, their screen-space derivatives and a tangent frame.
//
// Mapping types: 0 planar (along the mapping's y axis), 1 box, 2 cylindrical, 3 spherical (all
// through a projector's per-object frame), 4 the object's own UV set, 5 camera, 6 a connected
// mapping node.

#include <cstdint>

#include "mapping/texture_space.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/tex_area.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::tex {

// An affine 2D transform, the two rows of a 2x3 matrix: u' = m0 u + m1 v + m2, v' = m3 u + m4 v +
// m5. Operations compose by pre-multiplication: one called later acts after the earlier ones.
struct Transform2D {
    float m[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};

    static Transform2D rotationDegrees(float degrees);
    Transform2D& rotate(float degrees);
    Transform2D& scale(float a, float b);
    Transform2D& scaleUniform(float x);
    Transform2D& translate(float a, float b);
    // The inverse; the identity when |det| < 1e-10.
    Transform2D inverse() const;

    void apply(float& u, float& v) const {
        const float x = u, y = v;
        u = m[0] * x + m[1] * y + m[2];
        v = m[3] * x + m[4] * y + m[5];
    }
    void applyLinear(float& a, float& b) const {
        const float x = a, y = b;
        a = m[0] * x + m[1] * y;
        b = m[3] * x + m[4] * y;
    }
};

enum : int32_t {
    kMappingPlanar = 0,
    kMappingBox = 1,
    kMappingCylindrical = 2,
    kMappingSpherical = 3,
    kMappingUvSet = 4,
    kMappingCamera = 5,
    kMappingShader = 6,
};

// uv_flags bits.
enum : int32_t {
    kUvMirrorU = 0x1,
    kUvMirrorV = 0x2,
    kUvRepeatU = 0x4,
    kUvRepeatV = 0x8,
    kUvTwoSided = 0x10,
    kUvCameraProjector = 0x200,
    kUvSceneUnits = 0x400,
};

// Object queries the mapping asks.
enum : int {
    kObjectQueryHasUv = 110,    // int32: 1 when the object has texture coordinates
    kObjectQueryUvScale = 123,  // float: the object's UV scale (1 unless set)
};

class TextureMapping {
public:
    TextureMapping() = default;
    ~TextureMapping();
    TextureMapping(const TextureMapping&) = delete;
    TextureMapping& operator=(const TextureMapping&) = delete;

    // 0 Legacy, 2 Part, any other value Model; null when memory is exhausted.
    static ObjectCache* createProjector(int type, const vornScene* scene, const vornMatrix& matrix);

    // Fills area for the hit; false (after setting VORN_TEX_AREA_FAILED, except for an unknown
    // type) when the hit is outside the mapping.
    bool evaluate(vornRay& ray, vornTex_area& area) const;
    bool evaluateUvSet(vornRay& ray, vornTex_area& area) const;
    bool evaluateCamera(vornRay& ray, vornTex_area& area) const;
    bool evaluateShader(vornRay& ray, vornTex_area& area) const;
    // The forward transform applied to a filled record (coordinates, derivatives, tangents).
    void applyTransform(vornTex_area& area) const;
    // The coordinates at the hit before the 2D transform (for a UV set, centred on 0); false when
    // the mapping fails.
    bool sourceUv(vornRay& ray, float& u, float& v) const;

    void transformUv(float& u, float& v) const { transform.apply(u, v); }
    void setProjector(ObjectCache* p);
    void exit(vornScene* scene);

    Transform2D transform;
    Transform2D inverse;
    int32_t type = kMappingBox;
    float depth = 0.0f;
    int32_t flags = kUvTwoSided;
    ObjectCache* projector = nullptr;
    vornShader* shader = nullptr;  // the connected mapping node (not owned)

private:
    bool evaluatePlanar(const vornRay& ray, vornTex_area& area) const;
    bool evaluateBox(const vornRay& ray, vornTex_area& area, bool twoSided) const;
    bool evaluateCylindrical(const vornRay& ray, vornTex_area& area) const;
    bool evaluateSpherical(const vornRay& ray, vornTex_area& area) const;
};

// Row i of m: the world image of texture-space axis i when m is the texture-to-world matrix.
vornVectorf matrixRow(const vornMatrix& m, int i);

// The rest of a mapped record from its dP/du and dP/dv: with derivatives the screen-space
// derivatives (dual-basis projections of the ray's position differentials, zero for a degenerate
// basis or a ray without differentials), with vectors the tangent frame T = dP/dv x N and
// B = N x dP/du (turned to agree with dP/du, scaled to a largest length of 1).
void fillDerivatives(const vornRay& ray, vornTex_area& area, bool derivatives, bool vectors);

// The standard mapping parameters: the first part of the parameter storage of every node that
// carries them, in this order (14 table rows, kMappingParameterCount).
struct MappingParameters {
    int32_t texture_space = 1;
    int32_t uv_projection = kMappingBox;
    float uv_scale_u = 1.0f;
    float uv_scale_v = 1.0f;
    float uv_depth = 0.0f;
    float uv_shift_u = 0.0f;
    float uv_shift_v = 0.0f;
    float uv_angle = 0.0f;
    float uv_unit_u = 1.0f;
    float uv_unit_v = 1.0f;
    int32_t uv_flags = 0x3C;
    int32_t _pad = 0;
    vornMatrix transform_obj_to_uv;
    vornShader* uv_shader = nullptr;

    // Prepares mapping at node initialisation; offset is added at the very end (image nodes
    // (0.5, 0.5), mapping nodes (0, 0)). ray is the initialisation record (scene, and the object
    // and material being prepared when there are).
    void setupMapping(vornRay& ray, float offsetU, float offsetV, TextureMapping& mapping) const;
    void setupMapping(vornRay& ray, TextureMapping& mapping) const { setupMapping(ray, 0.0f, 0.0f, mapping); }
    // Widens (range[0], range[1]) by the mapping's repeat sizes; false (pair untouched) when the
    // mapping type has none.
    bool sizeRange(float* range) const;

    // A zeroed GPU parameter block of `size` bytes (at least kGpuBlockHead) from vorn_malloc whose
    // first kGpuBlockHead bytes hold the mapping: the first 12 values, the matrix transposed as
    // floats, the matrix's double rows 2 and 3, the mapping shader. Null when out of memory.
    enum : size_t { kGpuBlockHead = 184 };
    unsigned char* newGpuBlock(size_t size) const;
};

// The 14 table rows of the block, for a node's table to start with; their defaults are those of
// MappingParameters. A node whose constructor gives the UV scale another default names it with
// the _SCALED form, so that its table tells the value a new node holds.
enum : int { kMappingParameterCount = 14 };
#define VORN_TEX_MAPPING_PARAMETER_ROWS_SCALED(scale)                                                    \
    {VORN_TYPE_INT, "texture_space", "-hide-", {{1.0}}},                                                 \
        {VORN_TYPE_INT, "uv_projection", "-hide-", {{1.0}}},                                             \
        {VORN_TYPE_FLOAT, "uv_scale_u", "-hide-", {{(scale)}}},                                          \
        {VORN_TYPE_FLOAT, "uv_scale_v", "-hide-", {{(scale)}}}, {VORN_TYPE_FLOAT, "uv_depth", "-hide-"}, \
        {VORN_TYPE_FLOAT, "uv_shift_u", "-hide-"}, {VORN_TYPE_FLOAT, "uv_shift_v", "-hide-"},            \
        {VORN_TYPE_FLOAT, "uv_angle", "-hide-"},                                                         \
        {VORN_TYPE_FLOAT, "uv_unit_u", "-hide--internal-", {{1.0}}},                                     \
        {VORN_TYPE_FLOAT, "uv_unit_v", "-hide--internal-", {{1.0}}},                                     \
        {VORN_TYPE_INT, "uv_flags", "-hide-", {{60.0}}}, {VORN_TYPE_INT, "_pad", "-hide-"},              \
        {VORN_TYPE_MATRIX, "transform_obj_to_uv", "-hide-"}, {                                           \
        VORN_TYPE_SHADER_REF | VORN_TYPE_TEXTURE_MAPPING, "uv_shader", ""                                \
    }
#define VORN_TEX_MAPPING_PARAMETER_ROWS VORN_TEX_MAPPING_PARAMETER_ROWS_SCALED(1.0)

}  // namespace vorn::tex
