#pragma once
// Triangulation of one planar face loop by ear clipping, and the loop's normal.

#include <SketchUpAPI/sketchup.h>

#include <array>
#include <cstddef>
#include <vector>

namespace sketchup_sdk {

// The unit normal of a loop (Newell's method: the side from which the loop runs counter-clockwise);
// zero for a loop without area.
SUVector3D loop_normal(const std::vector<SUPoint3D>& loop);

// Triangles over the loop's points, each counter-clockwise seen along `normal`. Collinear corners
// give no triangle, so a loop without area gives none at all. A loop that crosses itself has no
// proper triangulation; what is left once no ear can be found is closed as a fan.
std::vector<std::array<std::size_t, 3>> triangulate_loop(const std::vector<SUPoint3D>& loop,
                                                         const SUVector3D& normal);

}  // namespace sketchup_sdk
