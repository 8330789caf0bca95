#pragma once
// Building blocks of the patches of a "nurbs" surface: knot spans, de Casteljau subdivision of
// homogeneous rows, the curvature measure and the sub-patch grid it asks for.

#include <cstdint>
#include <vector>

namespace vorn::geo {

// The last i with t[i] <= x among k - 1 <= i <= n - k - 1 (x at the high end gives n - k - 1).
int find_span(const double* t, int n, int k, double x);

// The non-empty spans of t that meet [a, b], numbered in their walk from index k - 1: the count
// and the ordinals of the first and last. A range of no width counts no spans.
struct SpanCount {
    int count = 0;
    int first = -1;
    int last = -1;
};
SpanCount count_spans(const double* t, int n, int k, double a, double b);

// Splits the homogeneous control row p (count points of 4 doubles, stride doubles apart) at s by
// de Casteljau: keep_after false leaves the part before s in p, true the part after.
void casteljau_split(double* p, int count, int stride, double s, bool keep_after);

// Curvature measure of a rational Bezier curve: d·(d - 1)·M / sqrt(L), L the length of the
// dehomogenised control polygon and M its largest second difference; 0 for d = 1 or L = 0.
double curve_curvature(const double* p, int count, int stride);

// The sub-patch grid of a Bezier patch with curvatures (ru, rv) under curvature factor f: columns
// and rows, at most about 8192 cells.
struct Grid {
    int columns = 1;
    int rows = 1;
};
Grid subdivision_grid(double ru, double rv, double f);

}  // namespace vorn::geo

namespace vorn::geo {

// The Bezier points of the B-spline curve (knots t, order k, homogeneous points p stride doubles
// apart) over [a, b] within its span `span` (t[span] <= a < b <= t[span + 1]): k points of 4
// doubles into out. Clipping to [a, b] comes with it: the points are the curve's blossom at
// (a^(k-1-j), b^j).
void span_bezier(const double* t, int k, const double* p, int stride, int span, double a, double b,
                 double* out);

// One rational Bezier patch of a surface: orders, uorder·vorder homogeneous points (u fastest),
// its parameter rectangle and the smallest |w| of its points. first_u (first_v) is set when its
// low u (v) edge is an edge of the surface, not one shared with the patch before it.
struct NurbsBezierPatch {
    int32_t uorder = 0;
    int32_t vorder = 0;
    double* points = nullptr;
    double u_lo = 0.0, v_lo = 0.0, u_hi = 0.0, v_hi = 0.0;
    double min_w = 1e20;
    uint8_t first_u = 1, first_v = 1;
};

// Bezier extraction of the surface (orders ku, kv; knots u, v of nu, nv entries; homogeneous net
// pw, u fastest) over [ua, ub] x [va, vb]: patches u span outer, v span inner, their points in
// points (resized). Returns the number of patches (0 for a rectangle of no width).
int extract_bezier_patches(int ku, const double* u, int nu, int kv, const double* v, int nv, const double* pw,
                           double ua, double ub, double va, double vb, std::vector<double>& points,
                           std::vector<NurbsBezierPatch>& patches);

}  // namespace vorn::geo

namespace vorn::geo {

// (Ru, Rv): the largest curvature measure over the patch's rows (curves in u) and columns.
void patch_curvature(const NurbsBezierPatch& patch, double& ru, double& rv);

// One sub-patch: its rectangle in normalised coordinates of its Bezier patch and the world box
// of its control points (dehomogenised, not padded). Its ray solvers look a little beyond its
// edges (kEdgeReach, so that a ray through a shared edge is found by the sub-patch that owns
// it); margin is how far that part may lie outside the box.
struct NurbsSubPatch {
    double s0, t0, s1, t1;
    double box[6];
    const NurbsBezierPatch* patch;
    uint8_t kept;  // 1: no point of it is trimmed away (hits skip the trimming test)
    double margin = 0.0;
};

// Edges shared by two sub-patches (or Bezier patches) belong to the one below, in normalised
// patch coordinates: a sub-patch takes the hits at s0 < s <= s1 + kEdgeBand (and s >= s0 -
// kEdgeBand where s0 is an edge of the surface), and likewise in t. The band lies well above
// the hits' rounding and well below kEdgeReach, how far beyond its rectangle a sub-patch is
// searched.
constexpr double kEdgeBand = 1e-9;
constexpr double kEdgeReach = 4e-9;

// Whether the hit at (s, t) of its Bezier patch belongs to the sub-patch.
bool sub_patch_owns(const NurbsSubPatch& sub, double s, double t);

// The widened box of a sub-patch that its hits lie in (world box plus its margin and a little
// of its size).
void sub_patch_reach_box(const NurbsSubPatch& sub, double lo[3], double hi[3]);

// The control net of the sub-rectangle (s0, t0)-(s1, t1) into net (uorder·vorder points) and
// its world box.
void sub_patch_net(const NurbsBezierPatch& patch, double s0, double t0, double s1, double t1, double* net,
                   double box[6]);

struct NurbsTrimSet;

// Appends the sub-patches of the grid that the patch's curvature and factor f ask for, i outer.
// With trimming loops, sub-patches they cut away entirely are left out and those that cross a
// loop are marked as not fully kept.
void subdivide_patch(const NurbsBezierPatch& patch, double f, std::vector<NurbsSubPatch>& out,
                     const NurbsTrimSet* trim = nullptr);

}  // namespace vorn::geo
