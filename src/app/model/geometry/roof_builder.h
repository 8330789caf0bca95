#pragma once
// Faces of a two-slope roof over the house outline, and horizontal sections through the roofed
// building.
//
// The outline is the house's clockwise outline; the ridge is an open polyline of two or more
// points at the ridge height whose ends lie on the outline and which may bend at interior points.
// Each face ends with the ridge segment that bounds it. One wall polyline per outline edge runs
// from the edge's start to its end through the points where roof faces meet above it.

#include <cstdint>
#include <vector>

#include "geometry/polygon.h"

// Where the ridge or a ridge bisector meets the outline.
struct roof_cut {
    vornVector point;
    std::int32_t index = 0;  // outline edge (on_edge) or vertex (not on_edge); may equal n for vertex 0
    bool on_edge = false;
};

namespace roof_builder {

// Builds the faces and the wall polylines, replacing the contents of both lists. False (both
// lists untouched) when the ridge has fewer than two points, an end of it is not on the outline,
// or a bend cuts the outline in a way that gives no face to every ridge segment.
bool build_two_slope_faces(const polygon& outline, const polygon& ridge, float pitch,
                           std::vector<polygon>& wall_polylines, std::vector<polygon>& faces);

// Appends the cut of a ridge end; false when the point is not on the outline.
bool ridge_end_cut(const polygon& outline, const vornVector& point, std::vector<roof_cut>& cuts);

// Appends the cuts of the mitre at the interior ridge point b (between a and c) to the lists of the
// ridge's left and right side. Returns the number of candidate cuts found on the outline.
int bisector_cuts(const polygon& outline, const vornVector& a, const vornVector& b, const vornVector& c,
                  std::vector<roof_cut>& left, std::vector<roof_cut>& right);

// Appends the face from cut a along the outline to cut b, closed by the ridge points p and q.
void add_face(std::vector<polygon>& faces, const polygon& outline, const roof_cut& a, const roof_cut& b,
              const vornVector& p, const vornVector& q);

// Gives every point the height of the plane falling from the face's ridge segment (its last two
// points) at the pitch in degrees.
void set_face_heights(polygon& face, double ridge_height, float pitch);

// The outline of the building's cross-section at the given height, chained from the cuts of the
// roof faces and of the walls (closed down to height 0). True when it has at least one point.
bool horizontal_section(polygon& out, double height, const std::vector<polygon>& wall_polylines,
                        const std::vector<polygon>& faces);

// The part of the outline, lifted to the height, where the building reaches that height; the whole
// outline when the height meets no roof face or wall. True when the output has points.
bool clip_to_section(polygon& out, double height, const polygon& outline,
                     const std::vector<polygon>& wall_polylines, const std::vector<polygon>& faces);

}  // namespace roof_builder
