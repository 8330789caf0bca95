#pragma once
// Operations of the kit on Carve meshes that IFC++ gets wrong or does not offer: clipping a solid
// by a plane, Boolean operations that tell a failure from an empty result, orientation and
// volume. Only Carve is needed here, not IFC++'s entities.

#include <ifcpp/geometry/Carve/IncludeCarveHeaders.h>

#include <array>
#include <carve/csg.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace ifc_sdk::mesh {

using MeshSet = carve::mesh::MeshSet<3>;
using MeshPtr = std::shared_ptr<MeshSet>;
using Vec3 = carve::geom::vector<3>;
using Matrix = carve::math::Matrix;
using Triangle = std::array<Vec3, 3>;

// Every mesh of the set is closed, and there is at least one face.
bool closed(const MeshSet& set);
// Enclosed volume of the closed meshes, by the divergence theorem over their faces (negative for
// a solid whose faces point inwards).
double volume(const MeshSet& set);
// Turns the closed meshes whose faces point inwards; their volume then (0 for a set not closed).
double orient_outward(MeshSet& set);
double determinant(const Matrix& m);

// The faces of the set as triangles, each face triangulated in its own plane, in face order.
void triangles(const MeshSet& set, std::vector<Triangle>& out);
// Faces of a shell split where their neighbours run on unsplit (a wall's face split where a cross
// wall meets it, the faces beside it whole) leave its corners on the neighbours' edges, and the
// shell open there. Each triangle with such corners on its open edges is split at them, so that
// the edges pair; a polygon takes them among its corners. False when nothing was split: no open
// edge, none with a corner on it, or more open edges than a shell split so would have.
bool close_t_junctions(carve::input::PolyhedronData& data);
// A closed shell some of whose faces are wound the wrong way (looking in) pairs no edge of those
// faces and makes an open mesh. Where every edge is shared by exactly two faces, the faces of each
// connected piece are turned to agree with its first face, and the piece as a whole to look out
// (enclose a positive volume). False when nothing was turned or the faces do not close so.
bool orient_faces(carve::input::PolyhedronData& data);
// Within this (metres) a corner lies on an edge.
constexpr double t_junction_tolerance = 1e-6;
constexpr std::size_t max_t_junction_edges = 4096;
// A mesh set of triangles over shared points; null when Carve cannot make one.
MeshPtr from_triangles(const std::vector<Vec3>& points, const std::vector<std::array<int, 3>>& faces);

// A copy moved by the matrix; a mirroring matrix turns the faces so that they keep pointing out.
MeshPtr transformed(const MeshSet& set, const Matrix& m);

// The part of the solid on the side the normal points to (normal . p >= d), closed by caps in
// the plane; an open set is cut without caps. Null when nothing remains; no value when the cut
// cannot be closed (a solid that is not a clean manifold).
std::optional<MeshPtr> clip(const MeshSet& set, const Vec3& normal, double d);

// A closed solid swept by a polygon (outer loop first, then holes; any winding) through
// sections: each maps the polygon's x and y into space (its first two columns and translation);
// consecutive sections are joined by the polygon's sides, the first and the last closed by caps.
MeshPtr sweep(const std::vector<std::vector<carve::geom2d::P2>>& loops, const std::vector<Matrix>& sections);
// A closed prism: the polygon in the x-y plane of the frame, from z0 to z1 along its z axis.
MeshPtr prism(const std::vector<std::vector<carve::geom2d::P2>>& loops, const Matrix& frame, double z0,
              double z1);

// b (closed, faces pointing out) with its faces that lie in faces of a (closed, pointing out)
// and look the same way moved out by `reach` (metres), each corner along its other faces so that
// a prism grows along its edges. Carve settles faces of two solids in one plane by the order of
// hash tables keyed by its objects' addresses; such a cut (an opening exactly as deep as its wall,
// a door standing on the wall's foot) is safer moved off them. a - b is the same for the moved
// b, whose gain lies outside a. Null when no face of b lies so or b cannot be moved so.
MeshPtr through_flush_faces(const MeshSet& b, const MeshSet& a, double reach);
// How far a difference moves such faces: far above Carve's tolerance, far below a building's
// detail.
constexpr double flush_reach = 1e-3;

enum class BooleanResult { ok, empty, failed };
// a op b of two closed solids. A result that is not closed, or whose volume cannot be right, is a
// failure; nothing left of a is "empty" (never the unchanged a).
BooleanResult boolean(const MeshPtr& a, const MeshPtr& b, carve::csg::CSG::OP op, MeshPtr& out);

// An open surface a (a roof drawn as one sheet) less a convex closed solid b: the parts of a
// outside b, as open sets. Empty when nothing of a is left; no value when b is not a convex
// closed solid or a part cannot be made. The planes of b are taken in the order of their
// normals and offsets, so that the parts depend on the shapes alone.
std::optional<std::vector<MeshPtr>> open_difference(const MeshSet& a, const MeshSet& b);

// a - b with b's faces that lie in a's faces moved through them first (through_flush_faces);
// should that fail, a - b as they stand.
BooleanResult difference(const MeshPtr& a, const MeshPtr& b, MeshPtr& out);

}  // namespace ifc_sdk::mesh
