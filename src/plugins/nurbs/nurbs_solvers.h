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

namespace vorn::geo {

struct NurbsSubPatch;

// One entry of the Bezier-clipping stack: the projected net of a part (ua, va)-(ub, vb) of a
// Bezier patch (normalised coordinates), nu·nv 2-D points, u index fastest.
struct ClipNet {
    double ua = 0.0, va = 0.0, ub = 1.0, vb = 1.0;
    int32_t nu = 0, nv = 0;
    double* points = nullptr;
    bool u_converged = false, v_converged = false;

    void clip_u(double a, double b);
    void clip_v(double a, double b);
    // Halves the net at 0.5: this entry keeps the lower half, other receives the upper half.
    void split_u(ClipNet& other);
    void split_v(ClipNet& other);
};

// The parameter interval [lo, hi] of [0, 1] in which the convex hull of the band points (x
// increasing, pairs of a column's maximum and minimum) meets distance 0; false when the hull
// does not cross 0 twice.
bool hull_axis_interval(const double* x, const double* upper, const double* lower, int n, double& lo,
                        double& hi);

// Bezier clipping of one sub-patch against a ray (origin, unit direction) over the distances
// (dmin, dmax): both projected distance functions of the net are clipped alternately to the
// parameter interval where their band can vanish, halving the net when a clip keeps more than
// the split threshold.
class BezierClipSolver {
public:
    enum Result : int { kNoHit = 0, kHit = 1, kOutsideRange = 2, kPassLimit = 3, kEntryLimit = 4 };
    static constexpr int kMaxEntries = 10;

    int32_t iteration_limit = 500;
    int32_t iterations = 0;
    double tolerance = 0.0;                  // the patch's smallest |w| x 1e-7
    double widening = 9.999999747378752e-7;  // added to each clip interval
    double split_threshold = 0.8;
    NurbsHit result{};

    explicit BezierClipSolver(const NurbsBezierPatch& patch);
    // kHit narrows dmax to the hit's distance and fills result; any other answer leaves both.
    int solve(const NurbsSubPatch& sub, const double origin[3], const double direction[3], double dmin,
              double& dmax);

private:
    const NurbsBezierPatch& patch_;
};

}  // namespace vorn::geo
