#pragma once
// Cubic Bezier steps on the time axis of an animation curve, without Qt so that the renderer
// plug-ins can link them as well as the scene-graph library.

namespace nsg {

// The monotonic-x and cubic-solve steps of key insertion, shared with the animation plug-in.
// x values: a start, c first handle, d second handle, b end.
bool bezier_x_is_monotone(float a, float c, float d, float b);
// Makes the x values monotonic in place; true when they changed.
bool bezier_fix_handles(float& a, float& c, float& d, float& b);
// t in [0, 1] with Bx(t) = x.
float bezier_solve_x(float a, float c, float d, float b, float x);

}  // namespace nsg
