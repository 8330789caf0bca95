#pragma once
// The rational B-spline surface geometry "nurbs": its parameter block, the object and the checks
// its build runs.

#include <cstdint>
#include <vector>

#include "nurbs_solvers.h"
#include "nurbs_trim.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/types.h"

namespace vorn::geo {

// The parameter block as the core fills it from the installer's table: a scalar in an 8-byte
// slot, an array in a 16-byte slot (elements, count).
struct vornNurbs_parameters {
    int32_t uorder;
    vornArray_storage uknot;
    double umin;
    double umax;
    int32_t vorder;
    vornArray_storage vknot;
    double vmin;
    double vmax;
    vornArray_storage Pw;
    vornArray_storage trim_nedges;
    vornArray_storage trim_inside;
    vornArray_storage edge_order;
    vornArray_storage edge_nknots;
    vornArray_storage edge_min;
    vornArray_storage edge_max;
    vornArray_storage edge_knot;
    vornArray_storage edge_uvw;
};
static_assert(sizeof(vornNurbs_parameters) == 224, "parameter block layout");

const vornParameter_info* nurbs_parameter_table();

class vornNurbs : public vornObject {
public:
    vornNurbs();
    ~vornNurbs() override;
    // The primitives are the sub-patches; rays come in object space, their max_distance bounds
    // the search and a hit shortens it (hit_distance, primitive, the thread's NurbsHit).
    bool intersect_primitive(vornRay& ray, int primitive) override;
    void finish_hit(vornRay& ray) override;
    int surface_info(vornRay& ray, vornTex_area& area) override;
    void get_primitive_bounding_box(double* min, double* max, int primitive) override;
    bool bounds(double* min, double* max) override;  // the object box (object space)
    // 110: 1 (a plug-in surface); 118: the address of the parameter block.
    bool info(vornRay* ray, int query, void* data) override;
    int primitive_count() override;
    bool init(vornScene* scene) override;
    void exit(vornScene* scene) override;
    bool geometry_update(vornObject* other) override;
    const vornInstaller* installer() override;
    bool check_and_correct(vornScene* scene) override;

    // The hit record of the ray's thread.
    NurbsHit* thread_hit(vornRay& ray) const;

    vornNurbs_parameters parameters;
    uint8_t trimming_ignored = 0;
    double range[4] = {0.0, 0.0, 0.0, 0.0};  // u low, v low, u high, v high
    double box[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int32_t tls_slot = 0;
    // Set by init: the Bezier patches (points in bezier_points) and the sub-patches over them.
    std::vector<double> bezier_points;
    std::vector<NurbsBezierPatch> bezier;
    std::vector<NurbsSubPatch> patches;
    // Set by init: the trimming loops (empty when trimming is off or ignored).
    NurbsTrimSet trim;
    // Set by init: the largest coordinate of the scene's rays (its box and its eye).
    double scene_reach = 0.0;
    // How much the boxes given to the core's ray tracer are widened for its rounding (object
    // space).
    double traced_pad() const;
};

// Builds the object's trimming loops from its parameters (none when trimming is ignored) and
// picks the outer one.
void build_trim_loops(vornNurbs& object);
// The rectangle the Bezier patches are taken from: the effective range, or, when points outside
// every loop are trimmed away, the loops' boxes within it.
void extraction_rectangle(const vornNurbs& object, double lo[2], double hi[2]);

// The nearest hit of the ray origin + t·direction, entry <= t <= exit, on one sub-patch: its
// distance in t and the surface point with its derivatives; false when there is none.
bool intersect_sub_patch(const NurbsSubPatch& sub, const double origin[3], const double direction[3],
                         double entry, double exit, double& t, NurbsHit& hit);
// The Bezier-clipping path of intersect_sub_patch (any orders, any part of the Bezier patch);
// iterations (when given) receives the solver's pass count.
bool intersect_bezier_sub_patch(const NurbsSubPatch& sub, const double origin[3], const double direction[3],
                                double entry, double exit, double& t, NurbsHit& hit, int* iterations);

enum : int { VORN_NURBS_INFO_IS_SURFACE = 110, VORN_NURBS_INFO_PARAMETERS = 118 };

// Knot vector rule: n >= 2k, t[k] != t[k-1], non-decreasing over t[1..n-2] with no value
// repeated more than k times in a row.
bool knot_vector_valid(const double* t, int64_t n, int k);
bool nurbs_validate(vornNurbs& object);
bool trim_validate(vornNurbs& object);
void clamp_parameter_range(vornNurbs& object, const double lo[2], const double hi[2]);
bool control_box(vornNurbs& object);

const vornInstaller* nurbs_installer();
const vornInstaller* geometry_dso_installer();
// The curvature factor that splits patches: 5.0 until the options node is built.
double curvature_factor();
void register_geometry(vornScene* scene);

}  // namespace vorn::geo
