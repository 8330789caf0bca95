#pragma once
// The geometry "vorn_yarn_curves": polylines given as one vertex list, each segment a primitive
// rendered as a tube, a ribbon oriented by the vertex normals or a flat ribbon facing the ray.

#include <cstdint>
#include <vector>

#include "curve_segments.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/types.h"

namespace vorn::geo {

// The parameter block the core fills (the installer's instance, 120 bytes).
struct vornYarn_curves_parameters {
    vornArray_storage vertices;   // points (three floats)
    vornArray_storage normals;    // points, optional
    vornArray_storage uvs;        // floats, two per vertex, optional
    vornArray_storage nvertices;  // ints, one per curve
    vornArray_storage flags;      // ints, one per curve
    vornArray_storage shadingid;  // ints, one per curve, optional
    vornArray_storage vradius;    // floats, one per vertex, optional
    float radius;
};
static_assert(sizeof(vornYarn_curves_parameters) == 120, "yarn parameter block layout");

class vornYarn_curves : public vornObject {
public:
    vornYarn_curves();
    ~vornYarn_curves() override;
    bool intersect_primitive(vornRay& ray, int primitive) override;
    bool intersect(vornRay& ray) override;  // always false: the core tests primitive by primitive
    void finish_hit(vornRay& ray) override;
    int surface_info(vornRay& ray, vornTex_area& area) override;
    void get_primitive_bounding_box(double* min, double* max, int primitive) override;
    bool bounds(double* min, double* max) override;
    // 110: whether uvs exist; 122: the curve tables (vornCurveMesh).
    bool info(vornRay* ray, int query, void* data) override;
    int primitive_count() override;
    bool init(vornScene* scene) override;
    int save(void* writer) override;
    const vornInstaller* installer() override;

    // Fills the tables from checked parameters.
    void build_tables(const vornYarn_curves_parameters& p);

    std::vector<CurveVertex> vertex_table;
    std::vector<CurveSegment> segment_table;
    std::vector<CurveRecord> curve_table;
    std::vector<float> uv_table;
    bool has_uv = false;
    SegmentSet set;
    float box_min[3] = {INFINITY, INFINITY, INFINITY};
    float box_max[3] = {-INFINITY, -INFINITY, -INFINITY};
};

const vornInstaller* yarn_curves_installer();
const vornParameter_info* yarn_parameter_table();
// The build: the checked object, or null after one warning (the instance is then released).
vornYarn_curves* yarn_build(vornScene* scene, vornYarn_curves_parameters* p);

}  // namespace vorn::geo
