#pragma once
// A rectangle cut into a wall, in the wall's own frame: x along the wall from its start, y above
// the floor, width along the wall, height.

#include "geometry/polygon.h"

using wall_hole = plan_rect;
