#pragma once
// The curve geometries "vorn_curves" and "vorn_bezier_curves" (one installer under both names):
// polylines as flat ribbons or round tubes (vornCurves2), or chains of cubic Bezier segments as
// ribbons facing the ray (vornCurves4, with a hierarchy of its own over the segments' pieces).

#include <cstdint>
#include <vector>

#include "curve_segments.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/types.h"

namespace vorn::geo {

// The parameter block the core fills (the installer's instance, 120 bytes).
struct vornCurves_parameters {
    int32_t order;
    vornArray_storage nvertices;  // ints, one per curve
    vornArray_storage p;          // points (three floats)
    vornArray_storage pr;         // floats, one radius factor per point
    vornArray_storage pcol;       // points (colours), one per point
    vornArray_storage curve_uv;   // floats, two per curve
    vornArray_storage curve_tag;  // ints, one per curve
    float radius;
    int32_t fitToCubic;  // a flag (4 bytes in the core's storage)
    int32_t mode;        // 0 flat ribbon, any other value tube
};
static_assert(sizeof(vornCurves_parameters) == 120, "curve parameter block layout");

const vornParameter_info* curves_parameter_table();
const vornInstaller* curves_installer();
// Checks and repairs the block; the new object or null (after the refusal's message).
vornObject* curves_build(vornScene* scene, vornCurves_parameters* p);

class vornCurves2 : public vornObject {
public:
    vornCurves2();
    ~vornCurves2() override;
    bool intersect_primitive(vornRay& ray, int primitive) override;
    bool intersect(vornRay& ray) override;
    void finish_hit(vornRay& ray) override;
    int surface_info(vornRay& ray, vornTex_area& area) override;
    void get_primitive_bounding_box(double* min, double* max, int primitive) override;
    bool bounds(double* min, double* max) override;
    // 1: the colour at the hit; 110: whether curve uvs exist; 122: the curve tables.
    bool info(vornRay* ray, int query, void* data) override;
    int primitive_count() override;
    bool init(vornScene* scene) override;
    int save(void* writer) override;  // writer: a vornScene_api
    const vornInstaller* installer() override;

    void build_tables(const vornCurves_parameters& p);

    std::vector<CurveVertex> vertex_table;
    std::vector<CurveSegment> segment_table;
    std::vector<CurveRecord> curve_table;
    std::vector<float> colors;     // three per vertex
    std::vector<float> curve_uv;   // two per curve
    std::vector<float> vertex_uv;  // two per vertex (its curve's pair)
    std::vector<int32_t> tags;     // one per curve
    // Input points per curve (1 + its edges, dropped ones included), for the save.
    std::vector<int32_t> curve_points;
    bool has_uv = false, has_radii = false, has_tags = false, tube = false;
    SegmentSet set;
    float box_min[3] = {INFINITY, INFINITY, INFINITY};
    float box_max[3] = {-INFINITY, -INFINITY, -INFINITY};
};

struct CurveControlPoint {
    float x, y, z, r;
};
static_assert(sizeof(CurveControlPoint) == 16, "CurveControlPoint layout");

struct alignas(16) CurvePiece {
    int32_t first;  // the segment's first control point (it and the next three)
    int32_t curve;
    uint16_t count;     // pieces of the segment
    uint16_t index;     // this piece covers [index / count, (index + 1) / count]
    uint16_t segments;  // segments of the curve
    uint16_t segment;   // this segment's index in its curve
};
static_assert(sizeof(CurvePiece) == 16, "CurvePiece layout");

// The per-thread record of order-4 curves.
struct Curves4ThreadData {
    const CurvePiece* piece;
    float radius;
    float w;   // piece parameter of the hit
    float ts;  // segment parameter
    float tc;  // curve parameter
    double length;
    double inverse_length;
    float A[3], B[3], E[3];
    float translation[3];
};

// Node references: an address with a tag in the low 4 bits (0 aligned node, 1 oriented node,
// 8 leaf: a piece record); 0 is the empty reference.
using CurveNodeRef = uint64_t;
enum : uint64_t { kNodeAligned = 0, kNodeOriented = 1, kNodeLeaf = 8 };

struct alignas(16) AlignedNode4 {
    CurveNodeRef child[4];
    float lower[3][4];  // x, y, z lanes
    float upper[3][4];
};
struct alignas(16) OrientedNode4 {
    CurveNodeRef child[4];
    float m[9][4];  // rows 0, 1 and 2 of M, per child
    float t[3][4];  // translation
};

struct CurveNodeArena {
    std::vector<void*> blocks;
    char* current = nullptr;
    size_t block_size = 32768;
    size_t used = 0;
    void* carve(size_t bytes);
    void release(size_t next_block_size);
};

class vornCurves4;

struct CurveHierarchy {
    CurveNodeRef root = 0;
    CurveNodeArena arena;
    const vornCurves4* object = nullptr;
    int depth_limit_hits = 0;  // ranges split by the median beyond the depth limit
    bool traverse(vornRay& ray, Curves4ThreadData& record) const;
};

// A frame: rows 0, 1, 2 and a translation.
struct PieceFrame {
    float r[3][3];
    float t[3];
};

class vornCurves4 : public vornObject {
public:
    vornCurves4();
    ~vornCurves4() override;
    bool intersect_primitive(vornRay& ray, int primitive) override;
    bool intersect(vornRay& ray) override;
    void finish_hit(vornRay& ray) override;
    int surface_info(vornRay& ray, vornTex_area& area) override;
    void get_primitive_bounding_box(double* min, double* max, int primitive) override;
    bool bounds(double* min, double* max) override;
    bool info(vornRay* ray, int query, void* data) override;
    int primitive_count() override;
    bool init(vornScene* scene) override;
    void exit(vornScene* scene) override;
    int save(void* writer) override;
    const vornInstaller* installer() override;

    void build_tables(const vornCurves_parameters& p);
    // Appends the pieces of one curve's segments (K control points from `first`).
    void add_segments(int32_t first, int64_t K, int32_t curve);
    bool build_hierarchy();
    Curves4ThreadData* thread_record(const vornRay& ray) const;

    // The piece's own four control points (the segment restricted to its parameter range).
    void piece_points(const CurvePiece& piece, CurveControlPoint out[4]) const;

    bool has_radii = false;
    int32_t curve_count = 0;
    std::vector<CurveControlPoint> points;
    std::vector<CurvePiece> pieces;
    std::vector<float> colors;    // three per control point
    std::vector<float> curve_uv;  // two per curve
    std::vector<int32_t> tags;    // one per curve
    float box_min[3] = {INFINITY, INFINITY, INFINITY};
    float box_max[3] = {-INFINITY, -INFINITY, -INFINITY};
    CurveHierarchy hierarchy;
    int32_t slot = 0;
};

// Building blocks, open for tests.
// De Casteljau split of `count` points of four floats at t into 2·count − 1 points.
void split_bezier(const float* points, int count, float t, float* out);
PieceFrame chord_frame(float x, float y, float z);
// Order-2 points of one curve fitted to cubic control points (joints smoothed).
void fit_to_cubic(const CurveControlPoint* in, int64_t count, std::vector<CurveControlPoint>& out);
// Pieces of one cubic segment.
int segment_piece_count(const CurveControlPoint q[4]);

}  // namespace vorn::geo
