#pragma once
// Projection of 2D pattern textures: the hit point projected into (u, v) by one of nine
// projection types (planar along x, y or z, the object's UVs, box, spherical, cylindrical,
// camera, planar decal), then a 2D transform (shift, rotation, scale about the texture centre),
// with screen-space derivatives and a bump frame on request. Each object's frame (its placement
// times the texture's transform, and the inverse) is built once in a frame cache that all render
// threads share.

#include <atomic>
#include <cstdint>

#include "vorn/matrix.h"
#include "vorn/tex_area.h"
#include "vorn/threads.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::tex {

// One object's frame: M (world to frame space), its inverse, the centre of the object's
// topmost group in frame space and 1 / the largest scale factor of Minv.
struct ObjectFrame {
    vornMatrix M;
    vornMatrix Minv;
    std::atomic<ObjectFrame*> next{nullptr};
    vornVectorf centre;
    float invScale = 1.0f;
    int32_t key = -1;
    std::atomic<bool> hasNext{false};
};

// Per-object frames in 16 buckets keyed by the object id; readers walk a bucket without the
// lock, a miss adds the frame under the lock and publishes it with release order.
struct FrameCache {
    vornLock* lock = nullptr;
    std::atomic<ObjectFrame*> heads[16];
    vornMatrix transform;
    std::atomic<int64_t> built{0};  // frames made (tests and statistics)
};

// The projection parameter block of a texture's table ("uvmap" block), in table order.
struct ProjectionParameters {
    vornMatrix transform_obj_to_uv;
    vornShader* uvmap = nullptr;
    int32_t uvmap_projection = 4;
    float uvmap_shift_u = 0.0f, uvmap_shift_v = 0.0f;
    float uvmap_scale_u = 1.0f, uvmap_scale_v = 1.0f;
    float uvmap_angle = 0.0f;
    float uvmap_texture_depth = 1.0f;
    int32_t uvmap_two_sided = 1;
};

// The block of a node that stores the run under the same names among its own parameters.
template <class Node>
ProjectionParameters projectionParametersOf(const Node& n) {
    ProjectionParameters p;
    p.transform_obj_to_uv = n.transform_obj_to_uv;
    p.uvmap = n.uvmap;
    p.uvmap_projection = n.uvmap_projection;
    p.uvmap_shift_u = n.uvmap_shift_u, p.uvmap_shift_v = n.uvmap_shift_v;
    p.uvmap_scale_u = n.uvmap_scale_u, p.uvmap_scale_v = n.uvmap_scale_v;
    p.uvmap_angle = n.uvmap_angle;
    p.uvmap_texture_depth = n.uvmap_texture_depth;
    p.uvmap_two_sided = n.uvmap_two_sided;
    return p;
}

// Gives such a node's run the block's defaults.
template <class Node>
void setDefaultProjectionParameters(Node& n) {
    const ProjectionParameters d;
    n.transform_obj_to_uv = d.transform_obj_to_uv;
    n.uvmap = d.uvmap;
    n.uvmap_projection = d.uvmap_projection;
    n.uvmap_shift_u = d.uvmap_shift_u, n.uvmap_shift_v = d.uvmap_shift_v;
    n.uvmap_scale_u = d.uvmap_scale_u, n.uvmap_scale_v = d.uvmap_scale_v;
    n.uvmap_angle = d.uvmap_angle;
    n.uvmap_texture_depth = d.uvmap_texture_depth;
    n.uvmap_two_sided = d.uvmap_two_sided;
}

enum : int32_t {
    kProjectPlanarX = 0,
    kProjectPlanarY = 1,
    kProjectPlanarZ = 2,
    kProjectUv = 3,
    kProjectBox = 4,
    kProjectSpherical = 5,
    kProjectCylindrical = 6,
    kProjectCamera = 7,
    kProjectDecal = 8,
};

class Projection {
public:
    explicit Projection(float baseScale = 1.0f);
    ~Projection();
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    // From the texture's init: copies the block, makes a new frame cache and builds the 2D
    // transform. An unknown type warns and becomes box.
    void init(const vornScene* scene, const ProjectionParameters& parameters);
    void exit();
    // (u, v) and the requested outputs at the hit; false (VORN_TEX_AREA_FAILED set) outside.
    bool evaluate(vornRay& ray, vornTex_area& area, bool clamp) const;
    // The coordinates before the 2D transform.
    void rawCoordinates(float u, float v, float& x, float& y) const;
    // Answers the source-coordinates query (VORN_QUERY_SOURCE_UV): the hit's coordinates before
    // this projection's placement, for a request prepared by the texture; false without a hit.
    bool answerSourceUv(vornRay& ray, vornTex_area area, bool clamp, void* answer) const;
    // The hit object's frame (built on first use).
    static const ObjectFrame* objectFrame(FrameCache* cache, const vornRay& ray);

    FrameCache* frameCache = nullptr;
    vornMatrix transform;
    vornShader* mappingShader = nullptr;
    int32_t type = kProjectBox;
    float shiftU = 0.0f, shiftV = 0.0f;
    float scaleU = 1.0f, scaleV = 1.0f;
    float angle = 0.0f;
    float depth = 1.0f;
    int32_t twoSided = 1;
    float a = 1.0f, b = 0.0f, tx = 0.0f, e = 0.0f, f = 1.0f, ty = 0.0f;
    float inverseDeterminant = 1.0f;
    float cameraScaleX = 1.0f, cameraScaleY = 1.0f;
    float baseScale = 1.0f;

private:
    void transformCoordinates(vornTex_area& area) const;
};

}  // namespace vorn::tex
