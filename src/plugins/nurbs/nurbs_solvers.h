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

namespace vorn::geo {

// The surface point of a hit with its derivatives, in the object's space.
struct NurbsHit {
    double P[3];
    double Pu[3], Pv[3];
    double Puu[3], Puv[3], Pvv[3];
    double u, v;
};
static_assert(sizeof(NurbsHit) == 160, "NurbsHit layout");

// Fills hit at normalised patch coordinates (s, t) (second derivatives when asked, else zero);
// false and nothing written when s or t lies outside [0, 1]. On the high edges the derivatives
// are the limits from inside.
bool evaluate_patch(const NurbsBezierPatch& patch, double s, double t, NurbsHit& hit, bool second);

}  // namespace vorn::geo
