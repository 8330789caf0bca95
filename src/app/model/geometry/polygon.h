#pragma once
// Points and polygons of vornVector. A polygon is closed implicitly (the last point connects back
// to the first). Functions that work in a polygon's plane project it on the two axes of its
// dominant plane; the others say whether they work in the plan or in 3D. All are pure.

#include <vector>

#include "vorn/vector.h"

class segment_list;

// Axis-aligned rectangle: corner (x, y), opposite corner (x + width, y + height).
struct plan_rect {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};

class polygon : public std::vector<vornVector> {
public:
    using points = std::vector<vornVector>;
    using std::vector<vornVector>::vector;
    polygon() = default;
    polygon(const points& p) : points(p) {}  // NOLINT: a point list is a polygon

    // Axes (u, v) of the plane most nearly perpendicular to the normal; false when no three
    // consecutive points span a plane.
    static bool dominant_axes(const points& poly, int& u, int& v);
    // Winding-angle test in the polygon's plane.
    static bool contains_point(const points& poly, const vornVector& p);
    // Number of edges that the segment a-b properly crosses, in the polygon's plane, for
    // positions along a-b up to limit (callers pass 1).
    static int count_crossings(const points& poly, const vornVector& a, const vornVector& b, double limit);
    // Does the rectangle, given in the polygon's dominant axes, lie inside it?
    static bool contains_rect(const points& poly, const plan_rect& r);
    static double signed_area(const points& poly);
    static bool is_clockwise(const points& poly);
    // Extent in the plan (z ignored).
    static plan_rect bounding_rect(const points& poly);
    // Same number of points and every point of b within 1e-5 of a point of a.
    static bool same_points(const points& a, const points& b);
    // Crossings of the segment p-q with the edges, in the plan, as ascending positions along p-q.
    static int line_intersections(const points& poly, const vornVector& p, const vornVector& q,
                                  std::vector<double>& positions);
    static void reversed(points& out, const points& in);

    // Positions along p0-p1 where it meets the lines of the edges (not only the edges), ascending.
    static int segment_parameters(const points& poly, const vornVector& p0, const vornVector& p1,
                                  std::vector<double>& positions);
    // Appends the pieces of p0-p1 inside the polygon (its boundary included); returns their number.
    static int clip_segment(const points& poly, const vornVector& p0, const vornVector& p1,
                            segment_list& pieces);
    // The common part of two planar polygons, clockwise; returns its point count (0 when empty).
    static int intersection(polygon& out, const points& a, const points& b);
};

bool rect_overlaps(const plan_rect& r, const plan_rect& s);
// Inside or on the triangle, in the plan.
bool triangle_contains_point(const vornVector& a, const vornVector& b, const vornVector& c,
                             const vornVector& p);
double triangle_area(const vornVector& a, const vornVector& b, const vornVector& c);
// n must have unit length.
void project_point_on_plane(vornVector& out, const vornVector& p, const vornVector& o, const vornVector& n);
// Nearest point of the infinite line through a and b.
void closest_point_on_line(vornVector& out, const vornVector& p, const vornVector& a, const vornVector& b);
