#pragma once
// Trimming loops of a "nurbs" surface: closed chains of rational B-spline curves in the (u, v)
// plane, kept as Bezier segments in power basis, and the classification of points and
// rectangles against them by counting crossings of a test ray.

#include <cstdint>
#include <vector>

namespace vorn::geo {

// One loop. Segment i has orders[i] coefficient triples (u, v, w) starting at first[i] in
// coefficients (power basis in its local parameter, 0 <= x < 1) and the v range vrange[2i ..].
struct NurbsTrimLoop {
    uint8_t keep = 0;                            // the inside stays visible
    double box[4] = {1e20, 1e20, -1e20, -1e20};  // u low, v low, u high, v high
    std::vector<int32_t> orders;
    std::vector<int64_t> first;
    std::vector<double> vrange;
    std::vector<double> coefficients;

    int64_t segments() const { return static_cast<int64_t>(orders.size()); }
    // The loop's point at x in [0, S): segment floor(x) at x - floor(x); tangent when asked.
    void point(double x, double& u, double& v, double* du = nullptr, double* dv = nullptr) const;
};

// The loops of one surface and the class of points no loop encloses (1 kept, 0 trimmed away).
struct NurbsTrimSet {
    std::vector<NurbsTrimLoop> loops;
    uint8_t outside = 1;
};

// The test ray: origin, direction, its line a·u + b·v + c·w = 0, the range (tmin, tmax) and what
// the counting found.
struct TrimRay {
    double u = 0.0, v = 0.0;
    double du = 1.0, dv = 0.0;
    double a = 0.0, b = 1.0, c = 0.0;
    double tmin = 0.0, tmax = 1e20;
    double nearest = 1e20;
    const NurbsTrimLoop* nearest_loop = nullptr;
    int64_t crossings = 0;
    bool horizontal = true;
};
// A ray from (u, v) along +u or +v.
TrimRay trim_ray(double u, double v, bool along_u, double tmin, double tmax);

// One loop from its edges: orders, knot counts, intervals, the edges' knots one after the other
// and their homogeneous control points (w·u, w·v, w). Counts are checked by the caller.
void build_trim_loop(NurbsTrimLoop& loop, int edges, const int32_t* order, const int32_t* nknots,
                     const double* emin, const double* emax, const double* knots, const double* uvw);
// Picks the outer loop and sets the outside class.
void trim_setup(NurbsTrimSet& set);

// Real roots of sum f[i]·t^i (degree n <= 11) in [0, 1] through a Sturm sequence; the count.
int sturm_roots(const double* f, int n, double* roots, double abs_tol, double rel_tol);
// Crossings of one segment with the ray (counted into it).
void segment_crossings(const NurbsTrimLoop& loop, int64_t segment, TrimRay& ray);
// All crossings of the loop; true when it added any. An odd count makes the loop the nearest
// when its crossing is the nearest so far; an even count leaves the nearest distance as it was.
bool count_crossings(const NurbsTrimLoop& loop, TrimRay& ray);

// Not 0: kept; 0: trimmed away.
uint8_t classify_point(const NurbsTrimSet& set, double u, double v);
// 1 kept, 3 crossing a loop, 4 trimmed away; the corners are widened in place.
int classify_rectangle(const NurbsTrimSet& set, double lo[2], double hi[2]);
// 3 crossing, 1 rectangle inside the loop, 2 loop inside the rectangle, 4 apart, 0 empty loop.
int loop_against_rectangle(const NurbsTrimLoop& loop, const double lo[2], const double hi[2]);
// 2: A lies inside B; 4: neither holds the other; 0: each holds the other's points; 1: B inside A.
int loop_against_loop(const NurbsTrimLoop& a, const NurbsTrimLoop& b);

}  // namespace vorn::geo
