#pragma once
// Ray solvers of one rational Bezier patch of a "nurbs" surface.

#include "nurbs_patch.h"

namespace vorn::geo {

// Two vectors e1, e2 at right angles to the unit direction dn and to each other (not normalised):
// the planes through the ray origin with these normals meet in the ray.
void ray_plane_frame(const double dn[3], double e1[3], double e2[3]);

struct BilinearHit {
    double t = 0.0;           // ray parameter of the hit
    double u = 0.0, v = 0.0;  // surface parameters
    double point[3] = {0, 0, 0};
};

// The nearest hit of the ray origin + t·direction with entry <= t <= exit on a patch of orders
// 2 and 2 (its rectangle (s0, t0)-(s1, t1) of normalised coordinates is the whole patch here);
// false when there is none.
bool solve_bilinear(const NurbsBezierPatch& patch, const double origin[3], const double direction[3],
                    double entry, double exit, BilinearHit& hit);

}  // namespace vorn::geo
