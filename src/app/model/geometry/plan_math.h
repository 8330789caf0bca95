#pragma once
// Small plan helpers shared by the model and the simulation.

#include "vorn/vector.h"

// Turns the plan point counter-clockwise about the centre by the angle (degrees); z is untouched.
// Returns the new y.
double rotate_point_about(vornVector& point, float angle_degrees, const vornVector& centre);
