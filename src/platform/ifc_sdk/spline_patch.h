#pragma once
// B-spline surfaces of advanced B-rep faces: evaluated from their control points, weights and
// knots, and tessellated where a face is bounded by the whole patch (the common case of exported
// curved walls and roofs). Plain data in, triangles out: IFC++'s entities stay in the kit's one
// source file.

#include <vector>

#include "mesh_ops.h"

namespace ifc_sdk::mesh {

struct SplinePatch {
    int degree_u = 1, degree_v = 1;
    std::vector<std::vector<Vec3>> points;     // [i][j]: i along u, j along v
    std::vector<std::vector<double>> weights;  // the same shape; empty for a non-rational surface
    std::vector<double> knots_u, knots_v;      // each knot as often as its multiplicity says
};

// Whether the numbers make a surface: enough control points for the degrees, knot vectors of the
// right lengths that never decrease, positive weights.
bool valid(const SplinePatch& patch);
// Whether every control point lies in one plane (the surface then does too).
bool flat(const SplinePatch& patch);
Vec3 evaluate(const SplinePatch& patch, double u, double v);
// The way the surface faces as a whole: the sum over its control net of the cross products of the
// steps along u and along v (zero for a patch that folds onto itself).
Vec3 net_normal(const SplinePatch& patch);

// Triangles of the patch, turned to face the way the boundary winds (its loop as the face gives
// it), when the boundary runs along the patch's edges; false when it does not (a trimmed patch).
bool tessellate(const SplinePatch& patch, const std::vector<Vec3>& boundary, std::vector<Triangle>& out);

}  // namespace ifc_sdk::mesh
