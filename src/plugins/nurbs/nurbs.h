#pragma once
// The rational B-spline surface geometry "nurbs": its parameter block, the object and the checks
// its build runs.

#include <cstdint>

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
    // 110: 1 (a plug-in surface); 118: the address of the parameter block.
    bool info(vornRay* ray, int query, void* data) override;

    vornNurbs_parameters parameters;
    uint8_t trimming_ignored = 0;
    double range[4] = {0.0, 0.0, 0.0, 0.0};  // u low, v low, u high, v high
    double box[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int32_t tls_slot = 0;
};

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
