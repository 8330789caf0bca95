#pragma once
// Straight segments of polyline curves (yarn curves and order-2 curves): their tables, bounds,
// ray tests for the three kinds (tube, flat ribbon facing the ray, ribbon oriented by the vertex
// normals) and the hit data they write into the core's ray. Segment geometry is 32-bit float.

#include <cmath>
#include <cstdint>

#include "vorn/types.h"

class vornObject;
struct vornCurveMesh;

class vornRay;

namespace vorn::geo {

struct alignas(16) CurveVertex {
    float p[3];
    float radius;  // tube radius or ribbon half-width
    float n[3];    // unit normal (oriented ribbons)
    float s;       // arc length from the curve's first vertex
};
static_assert(sizeof(CurveVertex) == 32, "CurveVertex layout");

// The segment runs from vertex `vertex` to the next record of the vertex table.
struct CurveSegment {
    int32_t vertex;
    int32_t curve;
};
static_assert(sizeof(CurveSegment) == 8, "CurveSegment layout");

struct CurveRecord {
    int32_t flags;  // low byte: the segment kind; the curve tag is flags >> 8 (arithmetic)
    int32_t shading_id;
    float length;
};
static_assert(sizeof(CurveRecord) == 12, "CurveRecord layout");

// Every value other than these two is a tube.
enum SegmentKind : int32_t { kSegmentTube = 0, kSegmentOrientedRibbon = 1, kSegmentFlatRibbon = 2 };
inline int32_t segment_kind(int32_t flags) {
    const int32_t k = flags & 0xFF;
    return k == kSegmentOrientedRibbon || k == kSegmentFlatRibbon ? k : kSegmentTube;
}

struct SegmentSet {
    const CurveVertex* vertices = nullptr;
    uint32_t vertex_count = 0;
    const CurveSegment* segments = nullptr;
    uint32_t segment_count = 0;
    const CurveRecord* curves = nullptr;
    uint32_t curve_count = 0;
    const float* uvs = nullptr;  // (u, v) per vertex
    uint32_t uv_count = 0;
};

// The per-thread record of the last accepted segment hit.
struct SegmentHit {
    float p[3];
    float t;
    float u;       // along the segment, 0 at its first vertex
    float v;       // across, 0 to 1
    int32_t part;  // tubes: 1 side, 2 start cap, 3 end cap
};
static_assert(sizeof(SegmentHit) == 28, "SegmentHit layout");

struct V3 {
    float x = 0, y = 0, z = 0;
    V3() = default;
    V3(float a, float b, float c) : x(a), y(b), z(c) {}
    explicit V3(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    V3 operator-() const { return {-x, -y, -z}; }
    float dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(const V3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const { return std::sqrt(dot(*this)); }
};
inline V3 unit(const V3& v) {
    const float l = v.length();
    return v * (1.0f / l);  // a zero vector gives non-finite components, as callers test
}

// A segment prepared for one test, on the stack.
struct SegmentView {
    const CurveSegment* segment = nullptr;
    const CurveRecord* curve = nullptr;
    const CurveVertex* v0 = nullptr;  // the next vertex is v0 + 1
    const SegmentSet* set = nullptr;
    int index = 0;
    V3 t0, t1;  // tubes: start and end tangents
    bool start_cap = false, end_cap = false;
    V3 corner[4];  // oriented ribbons: (0,0), (1,0), (0,1), (1,1)
};

V3 segment_axis(const SegmentSet& set, int index);
V3 segment_start_tangent(const SegmentSet& set, int index);
V3 segment_end_tangent(const SegmentSet& set, int index);
// The segment's box; false when it cannot be formed (a tube with a non-finite tangent or axis,
// an oriented ribbon whose corners cannot be formed).
bool segment_bounds(const SegmentSet& set, int index, float min[3], float max[3]);
// A segment's box as the core asks for it: its bounds, or (with a warning) the box of its first
// point when its data are degenerate; zero for an index outside the set.
void segment_box(const SegmentSet& set, int index, double min[3], double max[3]);
// The union of every segment's box (with segment_box's fallback).
void segment_set_box(const SegmentSet& set, float min[3], float max[3]);
// An object's whole box from its union: false while it holds no segment.
bool copy_segment_set_box(const float box_min[3], const float box_max[3], double* min, double* max);
SegmentView make_tube_view(const SegmentSet& set, int index);
SegmentView make_flat_view(const SegmentSet& set, int index);
// False when the corners cannot be formed.
bool make_ribbon_view(const SegmentSet& set, int index, SegmentView& view);

bool intersect_tube(const SegmentView& view, const V3& origin, const V3& direction, float tmin, float tmax,
                    SegmentHit& hit);
bool intersect_flat_ribbon(const SegmentView& view, const V3& origin, const V3& direction, float tmin,
                           float tmax, SegmentHit& hit);
bool intersect_oriented_ribbon(const SegmentView& view, const V3& origin, const V3& direction, float tmin,
                               float tmax, SegmentHit& hit);

// The shift of the ray's origin next to the segment's first vertex: the ray parameter g of the
// point nearest to it.
double segment_origin_shift(const vornRay& ray, const CurveVertex& v0);
// The test chosen by the segment's kind with the ray's origin moved next to the segment; on true
// hit.t is measured from the ray's own origin.
bool intersect_segment(const vornRay& ray, const SegmentSet& set, int index, SegmentHit& hit);

void finish_tube_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit);
void finish_flat_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit);
void finish_ribbon_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit);
void finish_segment_hit(vornRay& ray, const SegmentSet& set, int index, const SegmentHit& hit);
// An accepted segment hit: into the thread's hit record and onto the ray, for `object`.
void accept_segment_hit(vornRay& ray, vornObject* object, int index, const SegmentHit& hit);
// The curve-mesh query's answer over the set, with the given per-vertex uvs (none: null, 0).
void describe_curve_mesh(const SegmentSet& set, const float* uvs, int64_t uv_count, vornCurveMesh& mesh);
// uv of the segment's vertices interpolated by u; (0, 0) without uvs.
void segment_uv(const SegmentSet& set, int index, float u, float out[2]);

// The curve slot of the scene's per-thread storage (a SegmentHit), set up by the plug-in's
// options node; the record of the ray's thread (a thread-local record for rays without storage).
int32_t curve_tls_slot();
void set_curve_tls_slot(int32_t slot);
SegmentHit* curve_thread_hit(const vornRay& ray);

}  // namespace vorn::geo
