#pragma once
// The triangles of a mesh's surface as its geometry alone decides them. Carve keeps faces,
// the start of each face's loop and the pieces a Boolean operation leaves in orders that follow
// the addresses of its objects; triangles taken from its faces as they stand would differ from
// run to run. Here the faces that lie in one plane and share edges are joined into one polygon
// (its outer boundary and holes), each boundary starts at its smallest corner, and the polygons
// are triangulated by ear clipping in the order of their corners.

#include <array>
#include <vector>

#include "mesh_ops.h"

namespace ifc_sdk::mesh {

// The surfaces of the sets as triangles pointing the way their faces do, in an order given by
// the coordinates of their corners (whatever the order of the sets).
void surface_triangles(const std::vector<MeshPtr>& sets, std::vector<Triangle>& out);

// The axis (0, 1 or 2) that a plane of normal (x, y, z) is most nearly across: a polygon in the
// plane is flattened by dropping that coordinate.
int dominant_axis(double x, double y, double z);

// Triangles of a polygon with holes in a plane: the first loop is the outer boundary, the others
// holes, each of at least three points, any winding. Indices into `points`, counter-clockwise.
// False when the polygon cannot be triangulated (its loops cross or touch in ways ear clipping
// cannot follow); `out` is then unchanged.
bool triangulate_polygon(const std::vector<carve::geom2d::P2>& points,
                         const std::vector<std::vector<int>>& loops, std::vector<std::array<int, 3>>& out);

}  // namespace ifc_sdk::mesh
